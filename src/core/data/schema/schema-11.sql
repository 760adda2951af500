-- Who received the goods, asked at sign-back when the option 签单时需要输入签收人姓名 is ticked.
ALTER TABLE tsellout ADD COLUMN fReceiver VARCHAR(30);
