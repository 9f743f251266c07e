/* Facts of HMRC Capital Gains Manual CG51622 (rights issue into a section 104 holding):
     May 2012 buys 2,000 shares in B Ltd at 4.50 (9,000).
     January 2014 takes up a rights issue of two new shares for each held at 5 (4,000 for 20,000).
     March 2016 sells 600 shares at 6 (3,600); costs of disposal 30.
   Published: the holding starts at 2,000 / 9,000. The page then indexes (companies only); the
   figures for an individual are worked here by hand:
     pool 2,000 / 9,000 + rights 4,000 / 20,000 = 6,000 / 29,000 (rights shares join the holding;
       they are not an acquisition for the same-day or 30-day rules)
     disposal 600: cost 29,000 x 600 / 6,000 = 2,900; pool left 5,400 / 26,100
     proceeds 3,600 - (2,900 + 30) = gain 670.
   Tax year 2015-16. */
INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'Shares', 'GBP');
INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY) VALUES (1, 'B', 'B Ltd', 5400);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (1, 1, 'B', '2012-05-15', 'Buy', 2000, 4.5, 0, 0, 9000, NULL, NULL);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (2, 1, 'B', '2014-01-15', 'Rights Issue', 4000, 5, 0, 0, 20000, NULL, NULL);
INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN)
  VALUES (3, 1, 'B', '2016-03-15', 'Sell', -600, 6, 0, 30, -2900, 3570, 670);
