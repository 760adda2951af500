-- Every table gets a key of its own. The tables below had none and were written back by
-- SQLite's rowid, which is reused after a delete and renumbered by VACUUM, so an edit could
-- land on another row. Each gets fRowID, an INTEGER PRIMARY KEY that is never reused
-- (AUTOINCREMENT), as its last column: the documented columns keep their names, types,
-- defaults and order, and the existing rows keep their rowid as their key.

CREATE TABLE shd_new_tUnits (
    fName           VARCHAR(10),
    fNotes          VARCHAR(200),
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tUnits (fRowID, fName, fNotes) SELECT rowid, fName, fNotes FROM tUnits;
DROP TABLE tUnits;
ALTER TABLE shd_new_tUnits RENAME TO tUnits;

CREATE TABLE shd_new_tBOM (
    fParentID       INTEGER,
    fPartID         INTEGER,
    fQty            DECIMAL(10,2) DEFAULT 1,
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tBOM (fRowID, fParentID, fPartID, fQty) SELECT rowid, fParentID, fPartID, fQty FROM tBOM;
DROP TABLE tBOM;
ALTER TABLE shd_new_tBOM RENAME TO tBOM;
CREATE INDEX ix_tbom_fparentid ON tBOM (fParentID);
CREATE INDEX ix_tbom_fpartid ON tBOM (fPartID);

CREATE TABLE shd_new_tProductImage (
    fProductID      INTEGER,
    fImage          BLOB,
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tProductImage (fRowID, fProductID, fImage) SELECT rowid, fProductID, fImage FROM tProductImage;
DROP TABLE tProductImage;
ALTER TABLE shd_new_tProductImage RENAME TO tProductImage;
CREATE INDEX ix_tproductimage_fproductid ON tProductImage (fProductID);

CREATE TABLE shd_new_tProductTechnics (
    fProductID      INTEGER,
    fFilePath       VARCHAR(200),
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tProductTechnics (fRowID, fProductID, fFilePath)
    SELECT rowid, fProductID, fFilePath FROM tProductTechnics;
DROP TABLE tProductTechnics;
ALTER TABLE shd_new_tProductTechnics RENAME TO tProductTechnics;

CREATE TABLE shd_new_tseller (
    fcode           VARCHAR(50),
    fname           VARCHAR(50),
    fnotes          TEXT,
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tseller (fRowID, fcode, fname, fnotes) SELECT rowid, fcode, fname, fnotes FROM tseller;
DROP TABLE tseller;
ALTER TABLE shd_new_tseller RENAME TO tseller;

-- id stays what it was: empty for list rows, a parameter's own code otherwise.
CREATE TABLE shd_new_trefcode (
    id              INTEGER,
    domain_no       TEXT,
    parent_id       TEXT,
    low_value       TEXT,
    mid_value       TEXT,
    high_value      TEXT,
    meaning         TEXT,
    tag             INTEGER,
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_trefcode (fRowID, id, domain_no, parent_id, low_value, mid_value, high_value, meaning, tag)
    SELECT rowid, id, domain_no, parent_id, low_value, mid_value, high_value, meaning, tag FROM trefcode;
DROP TABLE trefcode;
ALTER TABLE shd_new_trefcode RENAME TO trefcode;
CREATE INDEX ix_trefcode_domain_no ON trefcode (domain_no);

CREATE TABLE shd_new_tAccountC (
    fCustomerID     INTEGER,
    fPaySum         DECIMAL(12,2) DEFAULT 0,
    fRemain         DECIMAL(12,2) DEFAULT 0,
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tAccountC (fRowID, fCustomerID, fPaySum, fRemain)
    SELECT rowid, fCustomerID, fPaySum, fRemain FROM tAccountC;
DROP TABLE tAccountC;
ALTER TABLE shd_new_tAccountC RENAME TO tAccountC;

CREATE TABLE shd_new_tSellOrdersub (
    fid             INTEGER,
    fResID          INTEGER,
    fPQty           DECIMAL(10,2) DEFAULT 0,
    fQty            DECIMAL(10,2) DEFAULT 0,
    fOutQty         DECIMAL(10,2) DEFAULT 0,
    fBackQty        DECIMAL(10,2) DEFAULT 0,
    fUnitPrice      DECIMAL(10,2) DEFAULT 0,
    fRowID          INTEGER PRIMARY KEY AUTOINCREMENT
);
INSERT INTO shd_new_tSellOrdersub (fRowID, fid, fResID, fPQty, fQty, fOutQty, fBackQty, fUnitPrice)
    SELECT rowid, fid, fResID, fPQty, fQty, fOutQty, fBackQty, fUnitPrice FROM tSellOrdersub;
DROP TABLE tSellOrdersub;
ALTER TABLE shd_new_tSellOrdersub RENAME TO tSellOrdersub;
