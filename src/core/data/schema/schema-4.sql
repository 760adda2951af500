-- Customer prices: the editor looks a price up by the customer's trimmed name on every quantity
-- and stores it after every save; the quote window lists the prices by customer name. Without
-- these, each of them reads the whole table.
CREATE INDEX ix_customprice_khname ON tproduct_customprice (rtrim(fkhNAME));
CREATE INDEX ix_customprice_order ON tproduct_customprice (fkhNAME, id);
