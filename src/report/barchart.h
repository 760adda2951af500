#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QPainter;
class QRectF;

namespace shd::report {

/// A bar chart of a summary's figures: one bar per label, drawn with a painter so that the
/// window's copy and PNG, the print and `shdctl report --chart` give the same picture.
struct BarChart
{
    QString title;
    QStringList labels;
    QList<double> values;

    bool isEmpty() const { return labels.isEmpty(); }

    /// The `count` largest amounts, largest first (a tie keeps the rows' order).
    static BarChart top(const QString &title, const QList<QPair<QString, double>> &amounts, int count = 20);
    /// The same of `rows` rows, asked for by row: only the rows that have a bar are labelled.
    static BarChart top(const QString &title, int rows, const std::function<double(int)> &amount,
                        const std::function<QString(int)> &label, int count = 20);
    /// The twelve months "1月" … "12月"; an empty month is a bar of 0.
    static BarChart months(const QString &title, const QVariantList &twelve);

    void paint(QPainter &p, const QRectF &rect) const;
    QImage image(const QSize &size = QSize(1200, 600)) const;
    /// PNG bytes of image().
    QByteArray png(const QSize &size = QSize(1200, 600)) const;
    /// Writes the PNG; false and *error when the file cannot be written.
    bool writePng(const QString &path, QString *error, const QSize &size = QSize(1200, 600)) const;
};

} // namespace shd::report
