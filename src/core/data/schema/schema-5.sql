-- Prices keep four places (12.345 is 12.345, not 12.35), and so do quantities (1.125 kg),
-- amounts stay rounded to cents. SQLite cannot change a declared type in place: the note
-- lines and the customer prices are copied into tables of the new shape under their keys, and
-- their key counters carry on where they were, so no deleted key is given out again. The line
-- view is made again around the copy.
-- A template made by the template window names no bill kind: the column gives it the delivery
-- note's, so that one set as default is what the note's print uses. Templates made before
-- without a kind get it too (the delivery note is the only bill).

DROP VIEW view_cpfh_mx;

CREATE TABLE shd_new_tselloutsub (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    fID             INTEGER,
    fResID          INTEGER,
    fcode           VARCHAR(50),
    FNAME           VARCHAR(50),
    FSPEC           VARCHAR(50),
    FCOLOR          VARCHAR(50),
    FUNITS          VARCHAR(50),
    fQty            DECIMAL(12,4) DEFAULT 0,
    fUnitPrice      DECIMAL(12,4) DEFAULT 0,
    fMoney          DECIMAL(18,2) DEFAULT 0,
    fPrePrice       DECIMAL(10,2) DEFAULT 0,
    fSOQty          DECIMAL(10,2) DEFAULT 0,
    fddh            VARCHAR(50),
    fnotes          VARCHAR(200)
);
INSERT INTO shd_new_tselloutsub (id, fID, fResID, fcode, FNAME, FSPEC, FCOLOR, FUNITS, fQty, fUnitPrice, fMoney,
    fPrePrice, fSOQty, fddh, fnotes)
    SELECT id, fID, fResID, fcode, FNAME, FSPEC, FCOLOR, FUNITS, fQty, fUnitPrice, fMoney,
    fPrePrice, fSOQty, fddh, fnotes FROM tselloutsub;
DELETE FROM sqlite_sequence WHERE name = 'shd_new_tselloutsub';
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'shd_new_tselloutsub', max(seq) FROM (
        SELECT seq FROM sqlite_sequence WHERE name = 'tselloutsub'
        UNION ALL SELECT max(id) FROM tselloutsub
        UNION ALL SELECT 0);
DROP TABLE tselloutsub;
ALTER TABLE shd_new_tselloutsub RENAME TO tselloutsub;
CREATE INDEX ix_tselloutsub_fid ON tselloutsub (fID);

CREATE TABLE shd_new_tproduct_customprice (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    fkhNAME         TEXT,
    fkhCODE         TEXT,
    fCODE           TEXT,
    fname           TEXT,
    fspec           TEXT,
    fcolor          TEXT,
    funits          TEXT,
    funitprice      DECIMAL(18,4) DEFAULT 0
);
INSERT INTO shd_new_tproduct_customprice (id, fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice)
    SELECT id, fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice FROM tproduct_customprice;
DELETE FROM sqlite_sequence WHERE name = 'shd_new_tproduct_customprice';
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'shd_new_tproduct_customprice', max(seq) FROM (
        SELECT seq FROM sqlite_sequence WHERE name = 'tproduct_customprice'
        UNION ALL SELECT max(id) FROM tproduct_customprice
        UNION ALL SELECT 0);
DROP TABLE tproduct_customprice;
ALTER TABLE shd_new_tproduct_customprice RENAME TO tproduct_customprice;
CREATE INDEX ix_customprice_khname ON tproduct_customprice (rtrim(fkhNAME));
CREATE INDEX ix_customprice_order ON tproduct_customprice (fkhNAME, id);

CREATE TABLE shd_new_treportfile (
    fID             INTEGER PRIMARY KEY AUTOINCREMENT,
    fName           VARCHAR(10),
    fNotes          VARCHAR(200),
    fCode           TEXT,
    fReport         BLOB,
    fSign           VARCHAR(10) DEFAULT '送货单',
    fType           INTEGER DEFAULT 0,
    flastdate       DATETIME,
    fClass_name     VARCHAR(50),
    Freport_sql     TEXT,
    freport_sqlwhere TEXT,
    freprot_param   VARCHAR(50),
    fisdefault      BOOLEAN NOT NULL DEFAULT 0
);
INSERT INTO shd_new_treportfile (fID, fName, fNotes, fCode, fReport, fSign, fType, flastdate, fClass_name,
    Freport_sql, freport_sqlwhere, freprot_param, fisdefault)
    SELECT fID, fName, fNotes, fCode, fReport, fSign, fType, flastdate, fClass_name,
    Freport_sql, freport_sqlwhere, freprot_param, fisdefault FROM treportfile;
DELETE FROM sqlite_sequence WHERE name = 'shd_new_treportfile';
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'shd_new_treportfile', max(seq) FROM (
        SELECT seq FROM sqlite_sequence WHERE name = 'treportfile'
        UNION ALL SELECT max(fID) FROM treportfile
        UNION ALL SELECT 0);
DROP TABLE treportfile;
ALTER TABLE shd_new_treportfile RENAME TO treportfile;
UPDATE treportfile SET fSign = '送货单' WHERE fSign IS NULL OR rtrim(fSign) = '';

CREATE VIEW view_cpfh_mx AS
    SELECT
        h.fID, h.id, h.fNO, h.fHandWorkNO, h.fSOID, h.fCustomerID, h.fkhbh, h.fkhmc,
        h.flxr, h.flxdh, h.flxdz, h.fPaySum, h.fRemain, h.fOutType, h.fOutDepot, h.fSellDep,
        h.fDate, h.fMaker, h.fSubmitFlag, h.fSubmitDate, h.fSubmitUser, h.fCancelFlag,
        h.fCancelDate, h.fCancelUser, h.fCancelNO, h.fBeCancel, h.fFinishFlag, h.fFinishDate,
        h.fFinishUser, h.fShipper, h.fseller, h.fsellercode, h.fShch, h.fwlgs, h.fwldh,
        h.fwlfy, h.fddh, h.fRemarks, h.fisprint, h.fisback, h.Fstate, h.FcostMoney,
        h.FfreightMoney, h.FdiscountRate, h.FdiscountMoney, h.Ftaxmoney, h.Fcurrentmoney,
        h.fbalancemoney, h.famountmoney, h.fpaymode, h.Fsendtype, h.fpostingflag,
        h.fpostinguser, h.fpostingdate, h.FCHECK1,
        s.id AS sub_id, s.fID AS sub_fID, s.fResID, s.fcode, s.FNAME, s.FSPEC, s.FCOLOR,
        s.FUNITS, s.fQty, s.fUnitPrice, s.fMoney, s.fPrePrice, s.fSOQty,
        s.fddh AS sub_fddh, s.fnotes
    FROM tsellout h
    JOIN tselloutsub s ON s.fID = h.fID;
