/* HMRC Capital Gains Manual CG51624 (section 104 holding, disposal of part):
     January 2005 buys 10,000 shares in A Ltd for 100,000.
     January 2013 sells 5,000 for 60,000; allowable costs of disposal 4,000.
   Published figures: pool 10,000 / 100,000; disposal (5,000) / (50,000); pool left 5,000 / 50,000;
   disposal proceeds 60,000, less cost 50,000 and cost of disposal 4,000 (54,000): unindexed gain
   6,000. (The page goes on to indexation, which applies to companies only.)
   Stored as the program stores a sale: PROCEEDS net of the costs of disposal (56,000), the costs in
   COMMISSION. Tax year 2012-13. */
INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'Shares', 'GBP');
INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY) VALUES (1, 'A', 'A Ltd', 5000);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (1, 1, 'A', '2005-01-15', 'Buy', 10000, 10, 0, 0, 100000, NULL, NULL);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (2, 1, 'A', '2013-01-15', 'Sell', -5000, 12, 0, 4000, -50000, 56000, 6000);
