-- A delivery note's history and its signed receipts (beyond the original system).
-- tnotehistory: one row per thing done to a note (created, saved, printed, audited, voided,
-- signed back, changed by a batch, deleted), written in the same transaction as the change. The
-- note's number is kept with each row, so the history of a deleted note can still be found.
CREATE TABLE tnotehistory (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    fNoteID         INTEGER NOT NULL,                   -- tsellout.fID
    fNO             TEXT,                               -- the note's number then
    fEvent          TEXT NOT NULL,                      -- 新建, 保存, 打印, 审核, 作废, 签回, 批量处理, 删除
    fDetail         TEXT,                               -- the state set, the page stored …
    fOperator       TEXT,
    fTime           DATETIME NOT NULL,                  -- yyyy-MM-dd HH:mm:ss
    fComputer       TEXT
);
CREATE INDEX ix_tnotehistory_note ON tnotehistory (fNoteID, id);
CREATE INDEX ix_tnotehistory_fno ON tnotehistory (rtrim(fNO));
-- tnotereceipt: the pages of a note's signed receipt as scanned, one row per page, the image
-- compressed (JPEG, or PNG for line art) to at most 300 KB.
CREATE TABLE tnotereceipt (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    fNoteID         INTEGER NOT NULL,                   -- tsellout.fID
    fPage           INTEGER NOT NULL,                   -- 1, 2 … within the note's receipt
    fImage          BLOB NOT NULL,
    fFormat         TEXT NOT NULL,                      -- jpeg or png
    fSource         TEXT,                               -- the scanned file (and its page)
    fHash           TEXT,                               -- SHA-1 of fImage: a page imported twice is kept once
    fUser           TEXT,
    fTime           DATETIME NOT NULL
);
CREATE INDEX ix_tnotereceipt_note ON tnotereceipt (fNoteID, fPage);
