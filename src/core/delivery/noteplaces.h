#pragma once

#include <QString>

namespace shd {

class Database;

/// The places a delivery note shows its quantities, prices and amounts with: the company's
/// 数量/单价/金额小数位 (tCompanyInfo fsldot, fdjdot, fjedot). They are the places always shown;
/// a value that has more keeps them, up to what its column holds (four for quantities and
/// prices, two for amounts), so a digit that is stored is never hidden.
struct NotePlaces
{
    static constexpr int kQtyScale = 4;
    static constexpr int kPriceScale = 4;
    static constexpr int kAmountScale = 2;

    int qty = 2;
    int price = 4;
    int amount = 2;

    /// The company's settings; a missing or unreadable one keeps its default above.
    static NotePlaces read(Database &db);

    QString qtyFormat() const { return format(qty, kQtyScale); }
    QString priceFormat() const { return format(price, kPriceScale); }
    QString amountFormat() const { return format(amount, kAmountScale); }
    /// "0.00##": `shown` places always, up to `scale` when the value has them.
    static QString format(int shown, int scale);
};

} // namespace shd
