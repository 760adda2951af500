#pragma once

namespace shd {

/// Something that wrote inside a database transaction and must know how it ended: a dataset
/// settles what it wrote on a commit and takes it back as pending on a rollback.
class TransactionListener
{
public:
    virtual void transactionEnded(bool committed) = 0;

protected:
    ~TransactionListener() = default;
};

} // namespace shd
