/* Worked by hand: a split, a return of capital, a rights issue and a reinvested dividend.
     01/01/2022 buy 100 for 1,000; the split of 01/06/2023 restated the row to 200 units
     01/06/2023 split 2:1 with 5 cash for fractions: a small amount, taken off the pool's cost
     01/07/2023 return of capital 45: taken off the pool's cost
     01/08/2023 sell 50 for 400
     10/08/2023 rights issue 20 for 100: part of the original holding, not an acquisition
     15/08/2023 dividend reinvested in 5 units for 60: an acquisition within 30 days
   Pool before the sale: 200 / (1,000 - 5 - 45) = 200 / 950
   Sale of 01/08/2023: 30 days, 5 of 15/08/2023: cost 60, proceeds 40, loss 20;
     pool 45 of 200 / 950: cost 213.75, proceeds 360, gain 146.25; pool left 155 / 736.25
     disposal: allowable 273.75, gain 126.25
   Tax year 2023-24: 1 disposal, proceeds 400, allowable costs 273.75, gains 126.25, losses 0. */
INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'Income', 'GBP');
INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY) VALUES (1, 'DEF', 'DEF plc', 175);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (1, 1, 'DEF', '2022-01-01', 'Buy', 200, 10, 0, 0, 1000, NULL, NULL);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (2, 1, 'DEF', '2023-06-01', 'Split 2:1', NULL, 0, 0, 0, NULL, 5, 5);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (3, 1, 'DEF', '2023-07-01', 'Return of Capit', 0, 0.225, 0, 0, -45, NULL, NULL);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (4, 1, 'DEF', '2023-08-01', 'Sell', -50, 8, 0, 0, -237.5, 400, 162.5);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (5, 1, 'DEF', '2023-08-10', 'Rights Issue', 20, 5, 0, 0, 100, NULL, NULL);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (6, 1, 'DEF', '2023-08-15', 'Dividend Reinve', 5, 12, 0, 0, 60, NULL, NULL);
