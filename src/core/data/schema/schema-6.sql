-- Bill numbers: one counter per bill kind and month. A month's count only ever goes up, so a
-- workstation whose clock is a month ahead or behind draws from that month's own counter and
-- never restarts the count of a month that already has numbers. tbilltype.foutnumber and fdate
-- keep the latest month's count for information.
CREATE TABLE tbillcounter (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fBillTypeID     INTEGER NOT NULL,
    fMonth          VARCHAR(7) NOT NULL,                -- yyyy-MM
    fNumber         INTEGER NOT NULL DEFAULT 0          -- the last counter drawn in that month
);
CREATE UNIQUE INDEX ux_tbillcounter_month ON tbillcounter (fBillTypeID, fMonth);
INSERT INTO tbillcounter (fBillTypeID, fMonth, fNumber)
    SELECT fID, substr(fdate, 1, 7), coalesce(foutnumber, 0) FROM tbilltype
    WHERE fdate IS NOT NULL AND length(fdate) >= 7;
-- The unique indexes on the note number and the note id are made by the program when it
-- opens the database and finds no duplicates (UniqueNoteKeys): a database that already holds
-- two notes with one number still opens, and says so.
-- Master-data upkeep after a save and the note search by customer compare codes and names
-- without surrounding blanks and ASCII letter case.
CREATE INDEX ix_tproduct_upname ON tproduct (upper(trim(fName)));
CREATE INDEX ix_tcustomer_upname ON tcustomer (upper(trim(fName)));
CREATE INDEX ix_tcustomer_upcode ON tcustomer (upper(trim(fCode)));
CREATE INDEX ix_tsellout_upkhbh ON tsellout (upper(trim(fkhbh)));
