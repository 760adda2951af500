/*
 * Interactive design view of a report template: the bands are stacked top to bottom, each with a
 * caption strip CaptionHeight mm tall above its body, and objects are placed in millimetres
 * relative to their band. Millimetres are mapped to pixels through the zoom and the widget's
 * logical DPI, with a fixed pixel border. Every edit is pushed to the undo stack as a
 * PropertyCommand or StructureCommand, and the template's changed signal brings the new state back
 * into modelChanged. The selection is a list of guarded object pointers plus an optional band. A
 * mouse drag only keeps a pending delta that paintEvent previews, and that delta is committed as
 * one command on release.
 */
#include "designcanvas.h"

#include "propertycommand.h"
#include "report/reporttemplate.h"
#include "structurecommand.h"

#include <QDragEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMimeData>
#include <QPainter>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace shd::report {

// Shared by every canvas. It owns detached clones that belong to no template, and each copy
// replaces the whole content.
std::vector<std::unique_ptr<ReportObject>> DesignCanvas::s_clipboard;

namespace {

constexpr double kPadPx = 12;      // blank border around the page strips
constexpr double kHandlePx = 7;    // size of the resize handle
constexpr double kMinSize = 0.1;   // mm

// Rounds to the nearest multiple of step: snap(3.46, 0.1) is 3.5, and snap(3.46, 1) is 3.
double snap(double v, double step) { return std::round(v / step) * step; }
double round1(double v) { return std::round(v * 10.0) / 10.0; } // keeps values at 0.1 mm

// Bands are ordered by the numeric value of their type; addBand inserts a new band after every
// band whose type is not greater.
int bandOrder(ReportBand::Type t) { return int(t); }

} // namespace

QString DesignCanvas::fieldMimeType() { return u"application/x-shd-report-field"_s; }

DesignCanvas::DesignCanvas(ReportTemplate *layout, QUndoStack *undo, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_undo(undo)
{
    setObjectName(u"DesignCanvas"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
    setPalette(pal);
    connect(m_layout, &ReportTemplate::changed, this, &DesignCanvas::modelChanged);
    connect(m_layout, &ReportTemplate::bandRemoved, this, [this](ReportBand *b) { dropFromSelection(b); });
    // Each existing band, and each band added later, is watched so that an object removed from any
    // band also leaves the selection.
    auto watchBand = [this](ReportBand *b) {
        connect(b, &ReportBand::objectRemoved, this, [this](ReportObject *o) { dropFromSelection(o); });
    };
    for (ReportBand *b : m_layout->bands())
        watchBand(b);
    connect(m_layout, &ReportTemplate::bandAdded, this, watchBand);
}

DesignCanvas::~DesignCanvas() = default;

// updateGeometry comes before resize, so the widget grows or shrinks to the new sizeHint whenever
// band heights, margins or the zoom change.
void DesignCanvas::modelChanged()
{
    updateGeometry();
    resize(sizeHint());
    update();
}

// Removal signals prune the selection explicitly rather than waiting for a QPointer to go null. A
// removed band also takes its objects out of the selection, and selectionChanged is emitted only
// when something was actually removed.
void DesignCanvas::dropFromSelection(QObject *gone)
{
    bool changed = false;
    if (auto *b = qobject_cast<ReportBand *>(gone)) {
        if (m_band == b) {
            m_band = nullptr;
            changed = true;
        }
        for (auto it = m_selection.begin(); it != m_selection.end();) {
            if (*it && (*it)->parent() == b) {
                it = m_selection.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    } else {
        // Anything that is not a band is treated as an object here.
        changed = m_selection.removeAll(QPointer<ReportObject>(static_cast<ReportObject *>(gone))) > 0;
    }
    if (changed)
        Q_EMIT selectionChanged();
}

// Pixels per millimetre. At 96 dpi and zoom 1 this is 96 / 25.4, about 3.78.
double DesignCanvas::scale() const { return m_zoom * logicalDpiX() / 25.4; }

double DesignCanvas::contentWidth() const
{
    // Page width less both margins, but never under 20 mm, so a page whose margins eat the width
    // still has a usable canvas.
    return qMax(20.0, m_layout->pageSize().width() - m_layout->marginLeft() - m_layout->marginRight());
}

void DesignCanvas::setZoom(double zoom)
{
    m_zoom = qBound(0.25, zoom, 4.0);
    modelChanged();
}

// toPixels and toMillimetres are inverses, and both include the kPadPx border on the left and top.
QPointF DesignCanvas::toPixels(const QPointF &mm) const
{
    return {kPadPx + mm.x() * scale(), kPadPx + mm.y() * scale()};
}

QPointF DesignCanvas::toMillimetres(const QPointF &px) const
{
    return {(px.x() - kPadPx) / scale(), (px.y() - kPadPx) / scale()};
}

QSize DesignCanvas::sizeHint() const
{
    // The height is the sum of every caption and band body, at least 40 mm, plus 20 mm of spare
    // room below. Each side gets the pixel border, and the extra 1 px covers truncation to int.
    double h = 0;
    for (ReportBand *b : m_layout->bands())
        h += CaptionHeight + b->height();
    h = qMax(h, 40.0);
    return QSize(int(contentWidth() * scale() + 2 * kPadPx) + 1, int((h + 20) * scale() + 2 * kPadPx) + 1);
}

// Returns the band body in canvas millimetres; y adds a caption height before each band. A band
// not in the template gives a null rect.
QRectF DesignCanvas::bandRect(const ReportBand *band) const
{
    double y = 0;
    for (ReportBand *b : m_layout->bands()) {
        y += CaptionHeight;
        if (b == band)
            return {0, y, contentWidth(), b->height()};
        y += b->height();
    }
    return {};
}

QRectF DesignCanvas::objectRect(const ReportObject *object) const
{
    // An object whose parent is not a band has no place on the canvas and gets an empty rect.
    const auto *band = qobject_cast<const ReportBand *>(object->parent());
    if (!band)
        return {};
    return object->geometry().translated(bandRect(band).topLeft());
}

QList<ReportObject *> DesignCanvas::selectedObjects() const
{
    QList<ReportObject *> out;
    // Pointers to destroyed objects have gone null and are skipped.
    for (const auto &p : m_selection)
        if (p)
            out.append(p.data());
    return out;
}

// Picks the band for new or pasted objects in this order: the selected band, the band of the first
// live selected object, the MasterData band, the first band, and null when there are no bands.
ReportBand *DesignCanvas::currentBand() const
{
    if (m_band)
        return m_band;
    for (const auto &p : m_selection)
        if (p)
            if (auto *b = qobject_cast<ReportBand *>(p->parent()))
                return b;
    if (ReportBand *b = m_layout->band(ReportBand::MasterData))
        return b;
    return m_layout->bands().isEmpty() ? nullptr : m_layout->bands().first();
}

void DesignCanvas::selectObjects(const QList<ReportObject *> &objects)
{
    // Selecting objects clears the band selection, and selectBand clears the objects, so the
    // selection is either objects or a band.
    m_selection.clear();
    for (ReportObject *o : objects)
        m_selection.append(o);
    m_band = nullptr;
    update();
    Q_EMIT selectionChanged();
}

void DesignCanvas::selectBand(ReportBand *band)
{
    m_selection.clear();
    m_band = band;
    update();
    Q_EMIT selectionChanged();
}

void DesignCanvas::clearSelection() { selectObjects({}); }

QString DesignCanvas::bandTypeCaption(ReportBand::Type type)
{
    switch (type) {
    case ReportBand::ReportTitle: return u"报表标题"_s;
    case ReportBand::PageHeader: return u"页眉"_s;
    case ReportBand::ColumnHeader: return u"列头"_s;
    case ReportBand::GroupHeader: return u"分组头"_s;
    case ReportBand::MasterData: return u"主数据"_s;
    case ReportBand::GroupFooter: return u"分组尾"_s;
    case ReportBand::ColumnFooter: return u"列尾"_s;
    case ReportBand::ReportSummary: return u"报表合计"_s;
    case ReportBand::PageFooter: return u"页脚"_s;
    }
    return {};
}

// Caption text is built as type, then "：name", then "  (dataset)", then the group expression,
// leaving out each empty part.
QString DesignCanvas::bandCaption(const ReportBand *band)
{
    QString s = bandTypeCaption(band->type());
    if (!band->name().isEmpty())
        s += u"："_s + band->name();
    if (!band->dataset().isEmpty())
        s += u"  ("_s + band->dataset() + u')';
    if (!band->groupExpression().isEmpty())
        s += u"  "_s + band->groupExpression();
    return s;
}

ReportObject *DesignCanvas::cloneObject(const ReportObject *object)
{
    // Copies through QMetaProperty every property from the object's own class onward
    // (propertyOffset skips QObject's objectName), then the unknown attributes and children kept
    // from the file. The copy has no parent and is not yet in any band.
    auto *copy = new ReportObject(object->kind());
    const QMetaObject *mo = object->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        p.write(copy, p.read(object));
    }
    copy->unknownAttributes = object->unknownAttributes;
    copy->unknownChildren = object->unknownChildren;
    return copy;
}

// Tries prefix1, prefix2 and so on until the template has no object of that name, so if Memo1 is
// taken a new text becomes Memo2. The prefix table is indexed by the kind.
QString DesignCanvas::uniqueName(ReportObject::Kind kind) const
{
    static const char *const prefixes[] = {"Memo", "Picture", "Line", "Rect", "Barcode"};
    const QString prefix = QString::fromLatin1(prefixes[int(kind)]);
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!m_layout->findObject(name))
            return name;
    }
}

ReportObject *DesignCanvas::addObject(ReportObject::Kind kind, ReportBand *band, const QPointF &pos, const QString &text)
{
    // A null band falls back to currentBand(); with no bands at all nothing is created.
    if (!band)
        band = currentBand();
    if (!band)
        return nullptr;
    auto *o = new ReportObject(kind);
    o->setId(m_layout->nextId());
    o->setName(uniqueName(kind));
    QSizeF size(30, 5);
    switch (kind) {
    case ReportObject::Text: o->setText(text.isEmpty() ? u"文本"_s : text); break;
    case ReportObject::Picture: size = {30, 15}; break;
    case ReportObject::Line: size = {40, 0}; break;
    case ReportObject::Rect: size = {30, 10}; break;
    case ReportObject::Barcode:
        size = {50, 10};
        o->setText(text.isEmpty() ? u"1234567890"_s : text);
        break;
    }
    // The position snaps to 0.1 mm. x stays inside the content width less 1 mm and y inside the
    // band height less 0.1 mm, so with a band 7 mm high a y of 9 becomes 6.9.
    double x = qBound(0.0, snap(pos.x(), 0.1), qMax(0.0, contentWidth() - 1));
    const double y = qBound(0.0, snap(pos.y(), 0.1), qMax(0.0, band->height() - 0.1));
    // An object added from the toolbar (at the default place) would land on the one added
    // before it: it goes to the right of the band's objects instead, while the page has room.
    // A field dropped by the user stays where it was dropped.
    const bool atDefault = pos == QPointF(2, 1);
    const QRectF wanted(QPointF(x, y), size);
    double right = 0;
    bool covered = false;
    for (const ReportObject *other : band->objects()) {
        right = qMax(right, other->geometry().right());
        // Both rects grow by 0.1 mm so that touching edges and zero-height lines count as
        // covering.
        covered = covered || other->geometry().adjusted(0, 0, 0.1, 0.1).intersects(wanted.adjusted(0, 0, 0.1, 0.1));
    }
    // Example: if the band's rightmost edge is 31.5, snap(33.5, 1) gives 34. A 30 mm object moves
    // to x 34 only if 64 fits in the content width; otherwise it stays on top.
    if (atDefault && covered && snap(right + 2, 1) + size.width() <= contentWidth())
        x = snap(right + 2, 1);
    o->setGeometry(QRectF(QPointF(x, y), size));
    auto *cmd = new StructureCommand(m_layout, tr("添加对象"));
    cmd->addObject(band, o);
    // QUndoStack::push runs the command's redo, which is what puts the object into the band. The
    // new object is then selected.
    m_undo->push(cmd);
    selectObjects({o});
    return o;
}

ReportBand *DesignCanvas::addBand(ReportBand::Type type)
{
    auto *b = new ReportBand(type);
    b->setId(m_layout->nextId());
    // MasterData and ColumnHeader start 7 mm high, and every other type starts at 12 mm.
    b->setHeight(type == ReportBand::MasterData || type == ReportBand::ColumnHeader ? 7 : 12);
    int index = 0;
    // Inserting after every band of the same or a lower type order keeps bands of one type in the
    // order they were added.
    while (index < m_layout->bands().size() && bandOrder(m_layout->bands().at(index)->type()) <= bandOrder(type))
        ++index;
    auto *cmd = new StructureCommand(m_layout, tr("添加带区"));
    cmd->addBand(b, index);
    m_undo->push(cmd);
    selectBand(b);
    return b;
}

void DesignCanvas::moveSelection(double dx, double dy, int mergeKey)
{
    const auto objs = selectedObjects();
    // With no live selection, or a zero move, no command is made.
    if (objs.isEmpty() || (dx == 0 && dy == 0))
        return;
    auto *cmd = new PropertyCommand(tr("移动"), mergeKey);
    for (ReportObject *o : objs) {
        // Positions are clamped at 0 and rounded to 0.1 mm. mergeKey goes to PropertyCommand;
        // keyPressEvent passes 1 for moves and 2 for resizes, and mouse drags pass the default.
        cmd->add(o, "x", round1(qMax(0.0, o->x() + dx)));
        cmd->add(o, "y", round1(qMax(0.0, o->y() + dy)));
    }
    // An empty command is deleted instead of pushed, so it never appears in the undo history.
    if (cmd->isEmpty())
        delete cmd;
    else
        m_undo->push(cmd);
}

void DesignCanvas::resizeSelection(double dw, double dh, int mergeKey)
{
    const auto objs = selectedObjects();
    if (objs.isEmpty() || (dw == 0 && dh == 0))
        return;
    auto *cmd = new PropertyCommand(tr("改变大小"), mergeKey);
    for (ReportObject *o : objs) {
        // A line may be flat; other objects keep a visible size.
        const double min = o->kind() == ReportObject::Line ? 0.0 : kMinSize;
        cmd->add(o, "width", round1(qMax(min, o->width() + dw)));
        cmd->add(o, "height", round1(qMax(min, o->height() + dh)));
    }
    if (cmd->isEmpty())
        delete cmd;
    else
        m_undo->push(cmd);
}

void DesignCanvas::deleteSelection()
{
    // The band is deleted only when it is selected with no objects; otherwise Delete removes the
    // selected objects.
    if (m_band && m_selection.isEmpty()) {
        auto *cmd = new StructureCommand(m_layout, tr("删除带区"));
        cmd->removeBand(m_band);
        m_undo->push(cmd);
        return;
    }
    const auto objs = selectedObjects();
    if (objs.isEmpty())
        return;
    auto *cmd = new StructureCommand(m_layout, tr("删除"));
    for (ReportObject *o : objs)
        cmd->removeObject(o);
    m_undo->push(cmd);
}

void DesignCanvas::copySelection()
{
    const auto objs = selectedObjects();
    if (objs.isEmpty())
        return;
    s_clipboard.clear();
    for (ReportObject *o : objs)
        s_clipboard.emplace_back(cloneObject(o));
}

void DesignCanvas::cutSelection()
{
    // The clones are taken before removal, so a cut can be pasted back.
    copySelection();
    const auto objs = selectedObjects();
    if (objs.isEmpty())
        return;
    auto *cmd = new StructureCommand(m_layout, tr("剪切"));
    for (ReportObject *o : objs)
        cmd->removeObject(o);
    m_undo->push(cmd);
}

bool DesignCanvas::canPaste() const { return !s_clipboard.empty(); }

void DesignCanvas::paste()
{
    ReportBand *band = currentBand();
    if (!band || s_clipboard.empty())
        return;
    auto *cmd = new StructureCommand(m_layout, tr("粘贴"));
    QList<ReportObject *> pasted;
    // Copies get consecutive ids starting at the template's nextId.
    int id = m_layout->nextId();
    for (const auto &src : s_clipboard) {
        ReportObject *o = cloneObject(src.get());
        o->setId(id++);
        // A pasted copy sits a little below and to the right of where it was copied.
        o->setX(round1(o->x() + 2));
        // y is capped at the band height less 1 mm, but not below 0. In a 7 mm band, a copy from y
        // 6 stays at 6 instead of 8.
        o->setY(round1(qMin(o->y() + 2, qMax(0.0, band->height() - 1))));
        // Names stay unique: a copy whose name is taken gets a fresh one.
        auto taken = [&](const QString &n) {
            if (m_layout->findObject(n))
                return true;
            for (ReportObject *p : std::as_const(pasted))
                if (p->name().compare(n, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        if (!o->name().isEmpty() && taken(o->name())) {
            static const char *const prefixes[] = {"Memo", "Picture", "Line", "Rect", "Barcode"};
            const QString prefix = QString::fromLatin1(prefixes[int(o->kind())]);
            int n = 1;
            while (taken(prefix + QString::number(n)))
                ++n;
            o->setName(prefix + QString::number(n));
        }
        pasted.append(o);
        cmd->addObject(band, o);
    }
    m_undo->push(cmd);
    selectObjects(pasted);
}

void DesignCanvas::arrange(Arrange how)
{
    const auto objs = selectedObjects();
    if (objs.size() < 2)
        return;
    // The first selected object is the reference: every alignment and size change copies its
    // position or size.
    const ReportObject *ref = objs.first();
    auto *cmd = new PropertyCommand(tr("对齐"));
    // Alignment works on places in the canvas, so objects of different bands line up too.
    const QRectF rr = objectRect(ref);
    // The lambdas turn a canvas coordinate back into the object's own band coordinate, so objects
    // in different bands line up on the canvas. y is clamped at 0, but x is not.
    auto setLeft = [&](ReportObject *o, double canvasX) {
        cmd->add(o, "x", round1(canvasX - bandRect(static_cast<ReportBand *>(o->parent())).left()));
    };
    auto setTop = [&](ReportObject *o, double canvasY) {
        cmd->add(o, "y", round1(qMax(0.0, canvasY - bandRect(static_cast<ReportBand *>(o->parent())).top())));
    };
    switch (how) {
    case AlignLeft:
        for (ReportObject *o : objs) setLeft(o, rr.left());
        break;
    case AlignRight:
        for (ReportObject *o : objs) setLeft(o, rr.right() - o->width());
        break;
    case AlignHCenter:
        for (ReportObject *o : objs) setLeft(o, rr.center().x() - o->width() / 2);
        break;
    case AlignTop:
        for (ReportObject *o : objs) setTop(o, rr.top());
        break;
    case AlignBottom:
        for (ReportObject *o : objs) setTop(o, rr.bottom() - o->height());
        break;
    case AlignVCenter:
        for (ReportObject *o : objs) setTop(o, rr.center().y() - o->height() / 2);
        break;
    case SameWidth:
    case SameHeight:
    case SameSize:
        for (ReportObject *o : objs) {
            // The reference's width and height are copied as they are, without rounding.
            if (how != SameHeight) cmd->add(o, "width", ref->width());
            if (how != SameWidth) cmd->add(o, "height", ref->height());
        }
        break;
    case DistributeH:
    case DistributeV: {
        // Distribution needs at least three objects; the outer two stay put and the rest are
        // spaced between them.
        if (objs.size() < 3)
            break;
        const bool h = how == DistributeH;
        QList<ReportObject *> sorted = objs;
        std::sort(sorted.begin(), sorted.end(), [&](ReportObject *a, ReportObject *b) {
            return h ? objectRect(a).left() < objectRect(b).left() : objectRect(a).top() < objectRect(b).top();
        });
        const QRectF first = objectRect(sorted.first());
        const QRectF last = objectRect(sorted.last());
        double total = 0;
        for (ReportObject *o : sorted) total += h ? o->width() : o->height();
        const double span = h ? last.right() - first.left() : last.bottom() - first.top();
        // Equal gaps: for widths of 10 each, with the first left at 0 and the last right at 60,
        // the span is 60, the total is 30 and the gap is 15, giving lefts 0, 25 and 50.
        const double gap = (span - total) / (sorted.size() - 1);
        double pos = h ? first.left() : first.top();
        for (ReportObject *o : sorted) {
            if (h) setLeft(o, pos); else setTop(o, pos);
            pos += (h ? o->width() : o->height()) + gap;
        }
        break;
    }
    }
    if (cmd->isEmpty())
        delete cmd;
    else
        m_undo->push(cmd);
}

ReportObject *DesignCanvas::objectAt(const QPointF &mm) const
{
    // The 3 px slop is converted to millimetres, so the hit margin stays the same on screen at any
    // zoom.
    const double slop = 3 / scale(); // a flat line is still easy to hit
    const auto &bands = m_layout->bands();
    // Bands and objects are searched from the last, which is drawn last, so the object on top
    // wins.
    for (auto b = bands.crbegin(); b != bands.crend(); ++b) {
        const auto &objs = (*b)->objects();
        for (auto o = objs.crbegin(); o != objs.crend(); ++o)
            if (objectRect(*o).normalized().adjusted(-slop, -slop, slop, slop).contains(mm))
                return *o;
    }
    return nullptr;
}

ReportBand *DesignCanvas::bandAt(const QPointF &mm, bool *onCaption) const
{
    for (ReportBand *b : m_layout->bands()) {
        const QRectF body = bandRect(b);
        // Each band's caption strip is the CaptionHeight directly above its body; onCaption
        // reports which of the two was hit.
        const QRectF caption(body.left(), body.top() - CaptionHeight, body.width(), CaptionHeight);
        if (body.contains(mm) || caption.contains(mm)) {
            if (onCaption)
                *onCaption = caption.contains(mm);
            return b;
        }
    }
    return nullptr;
}

bool DesignCanvas::onResizeHandle(const QPointF &px, ReportObject **which) const
{
    for (const auto &p : m_selection) {
        if (!p)
            continue;
        const QPointF corner = toPixels(objectRect(p).bottomRight());
        // The handle is a pixel square around the object's bottom-right corner, 7 px inward and 2
        // px outward.
        if (QRectF(corner - QPointF(kHandlePx, kHandlePx), corner + QPointF(2, 2)).contains(px)) {
            *which = p;
            return true;
        }
    }
    return false;
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF px = event->position();
    const QPointF mm = toMillimetres(px);
    m_pressMm = mm;
    m_dragDelta = {};
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    ReportObject *handle = nullptr;
    // Order of tests: the resize handle (not with Ctrl), then an object (Ctrl toggles it in the
    // selection), then a band caption, and otherwise a rubber-band selection.
    if (!ctrl && onResizeHandle(px, &handle)) {
        m_drag = Drag::Resize;
        m_anchor = handle;
        return;
    }
    if (ReportObject *o = objectAt(mm)) {
        QList<ReportObject *> sel = selectedObjects();
        if (ctrl) {
            if (sel.contains(o))
                sel.removeAll(o);
            else
                sel.append(o);
            selectObjects(sel);
            m_drag = Drag::None;
            return;
        }
        // A click on an object that is already selected keeps the whole selection, so the whole
        // group moves together.
        if (!sel.contains(o))
            selectObjects({o});
        m_drag = Drag::Move;
        m_anchor = o;
        return;
    }
    bool onCaption = false;
    ReportBand *b = bandAt(mm, &onCaption);
    if (b && onCaption && !ctrl) {
        selectBand(b);
        m_drag = Drag::None;
        return;
    }
    m_drag = Drag::Rubber;
    m_rubber = QRectF(px, px);
    // With Ctrl the rubber band adds to the selection held at the press; without it the rubber
    // band starts from nothing.
    m_rubberStart = ctrl ? m_selection : QList<QPointer<ReportObject>>();
    if (!ctrl) {
        // A click on a band's empty space selects the band.
        m_selection.clear();
        // b is null when the click is outside every band, which leaves no band selected.
        m_band = b;
        Q_EMIT selectionChanged();
    }
    update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF px = event->position();
    // Without a drag the cursor only shows what a press would do: resize, move or nothing.
    if (m_drag == Drag::None) {
        ReportObject *h = nullptr;
        setCursor(onResizeHandle(px, &h) ? Qt::SizeFDiagCursor
                                         : (objectAt(toMillimetres(px)) ? Qt::SizeAllCursor : Qt::ArrowCursor));
        return;
    }
    const QPointF mm = toMillimetres(px);
    // Drags snap to 1 mm, or to 0.1 mm with Shift held.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : 1.0;
    if (m_drag == Drag::Rubber) {
        m_rubber.setBottomRight(px);
        const QRectF area = QRectF(toMillimetres(m_rubber.topLeft()), toMillimetres(m_rubber.bottomRight())).normalized();
        // The selection is rebuilt from the press-time list on every move, so shrinking the
        // rectangle deselects objects again. Rects grow by 0.01 mm so zero-height lines can be
        // caught.
        QList<QPointer<ReportObject>> sel = m_rubberStart;
        for (ReportBand *b : m_layout->bands())
            for (ReportObject *o : b->objects())
                if (area.intersects(objectRect(o).normalized().adjusted(-0.01, -0.01, 0.01, 0.01))
                    && !sel.contains(o))
                    sel.append(o);
        if (sel != m_selection) {
            m_selection = sel;
            if (!sel.isEmpty())
                m_band = nullptr;
            Q_EMIT selectionChanged();
        }
        update();
        return;
    }
    if (!m_anchor)
        return;
    const QPointF d = mm - m_pressMm;
    if (m_drag == Drag::Move) {
        // The anchor lands on the grid; the others keep their distance to it.
        m_dragDelta = {snap(m_anchor->x() + d.x(), step) - m_anchor->x(), snap(m_anchor->y() + d.y(), step) - m_anchor->y()};
    } else {
        // The resize delta snaps the anchor's size, and resizeSelection later applies that same
        // delta to every selected object.
        m_dragDelta = {snap(m_anchor->width() + d.x(), step) - m_anchor->width(),
                       snap(m_anchor->height() + d.y(), step) - m_anchor->height()};
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const QPointF d = m_dragDelta;
    m_dragDelta = {};
    if (drag == Drag::Move)
        moveSelection(d.x(), d.y());
    else if (drag == Drag::Resize)
        resizeSelection(d.x(), d.y());
    m_rubber = {};
    update();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    ReportObject *o = objectAt(toMillimetres(event->position()));
    // Only text and barcode objects have text to edit; double-clicks on other kinds do nothing.
    if (o && (o->kind() == ReportObject::Text || o->kind() == ReportObject::Barcode)) {
        selectObjects({o});
        Q_EMIT editTextRequested(o);
    }
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys move by 1 mm, or by 0.1 mm with Shift; with Ctrl they resize instead.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : 1.0;
    const bool resize = event->modifiers() & Qt::ControlModifier;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        deleteSelection();
        return;
    default:
        // Every other key goes to QWidget, so shortcuts handled by parents still work.
        QWidget::keyPressEvent(event);
        return;
    }
    if (resize)
        resizeSelection(dx, dy, 2);
    else
        moveSelection(dx, dy, 1);
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(fieldMimeType()))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    // The drop is accepted only over a band or its caption, matching what dropEvent can place.
    if (event->mimeData()->hasFormat(fieldMimeType()) && bandAt(toMillimetres(event->position())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent *event)
{
    const QPointF mm = toMillimetres(event->position());
    bool onCaption = false;
    ReportBand *band = bandAt(mm, &onCaption);
    if (!band || !event->mimeData()->hasFormat(fieldMimeType()))
        return;
    // The mime payload is read as UTF-8 and becomes the new text object's text.
    const QString text = QString::fromUtf8(event->mimeData()->data(fieldMimeType()));
    // A drop on a caption places the object at the top of that band. The place is snapped to 1 mm
    // before addObject, which snaps it again.
    const QPointF inBand = onCaption ? QPointF(mm.x(), 0) : mm - bandRect(band).topLeft();
    addObject(ReportObject::Text, band, QPointF(snap(inBand.x(), 1), snap(inBand.y(), 1)), text);
    event->acceptProposedAction();
}

void DesignCanvas::paintObject(QPainter &p, const ReportObject *o, const QRectF &r) const
{
    // r is in canvas millimetres and may already carry the drag preview. The pen is at least 1 px
    // wide at any zoom.
    const double s = scale();
    const QRectF px(toPixels(r.topLeft()), QSizeF(r.width() * s, r.height() * s));
    QPen pen(o->color());
    pen.setWidthF(qMax(1.0, o->frameWidth() * s));
    switch (o->kind()) {
    case ReportObject::Line:
        p.setPen(pen);
        // A line runs from the top-left to the bottom-right corner, so a height of 0 draws it
        // horizontally.
        p.drawLine(px.topLeft(), px.bottomRight());
        return;
    case ReportObject::Rect:
        p.setPen(pen);
        p.setBrush(o->fillColor().isValid() ? QBrush(o->fillColor()) : QBrush(Qt::NoBrush));
        p.drawRect(px);
        p.setBrush(Qt::NoBrush);
        return;
    default:
        break;
    }
    if (o->fillColor().isValid())
        p.fillRect(px, o->fillColor());
    if (o->kind() == ReportObject::Picture) {
        QImage img;
        if (!o->pictureData().isEmpty() && img.loadFromData(o->pictureData())) {
            QRectF target = px;
            if (o->keepAspect()) {
                // With keepAspect the image is scaled to fit and anchored at the top-left, not
                // centred.
                QSizeF sz = QSizeF(img.size()).scaled(px.size(), Qt::KeepAspectRatio);
                target = QRectF(px.topLeft(), sz);
            }
            p.drawImage(target, img);
        } else {
            p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            p.drawRect(px);
            p.setPen(Qt::darkGray);
            p.drawText(px, Qt::AlignCenter | Qt::TextWordWrap,
                       o->dataField().isEmpty() ? tr("图片 %1").arg(o->name()) : o->dataField());
        }
    } else if (o->kind() == ReportObject::Barcode) {
        // A stand-in pattern: the real code is drawn when the report is printed.
        p.setPen(Qt::NoPen);
        const QByteArray data = o->text().toUtf8();
        double x = px.left();
        int i = 0;
        // One unit is a ninetieth of the width, but at least 1 px. Bars take up the top 72% of the
        // height and the text goes in the bottom 26%.
        const double unit = qMax(1.0, px.width() / 90);
        while (x < px.right() - unit) {
            // Each element is 1 to 3 units wide, taken from the text's bytes, and only
            // even-numbered elements are filled, so bars and gaps alternate.
            const int w = 1 + (data.isEmpty() ? i : (uchar(data.at(i % data.size())) >> (i % 3))) % 3;
            if (i % 2 == 0)
                p.fillRect(QRectF(x, px.top(), w * unit, px.height() * 0.72), Qt::black);
            x += w * unit;
            ++i;
        }
        QFont f(m_layout->fontFamily().isEmpty() ? ReportTemplate::defaultFontFamily() : m_layout->fontFamily());
        f.setPixelSize(qMax(6, int(px.height() * 0.22)));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(px.left(), px.top() + px.height() * 0.74, px.width(), px.height() * 0.26),
                   Qt::AlignCenter, o->text());
    } else {
        // Font family falls back from the object to the template and then to the template default.
        QString family = o->fontFamily();
        if (family.isEmpty())
            family = m_layout->fontFamily();
        if (family.isEmpty())
            family = ReportTemplate::defaultFontFamily();
        QFont f(family);
        const double pt = o->fontSize() > 0 ? o->fontSize() : m_layout->fontSize();
        // Points become pixels by way of millimetres: 9 pt is 9 × 25.4 / 72 ≈ 3.18 mm, about 12 px
        // at 3.78 px per mm.
        f.setPixelSize(qMax(1, int(std::lround(pt * 25.4 / 72.0 * s))));
        f.setBold(o->bold());
        f.setItalic(o->italic());
        f.setUnderline(o->underline());
        p.setFont(f);
        p.setPen(o->color());
        int flags = o->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
        flags |= o->hAlign() == ReportObject::Center ? Qt::AlignHCenter
                 : o->hAlign() == ReportObject::Right ? Qt::AlignRight : Qt::AlignLeft;
        flags |= o->vAlign() == ReportObject::Top ? Qt::AlignTop
                 : o->vAlign() == ReportObject::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
        p.save();
        // Text is clipped to the object's rect plus 1 px, so overflowing text shows where it would
        // be cut.
        p.setClipRect(px.adjusted(-1, -1, 1, 1));
        p.drawText(px.adjusted(1, 0, -1, 0), flags, o->text());
        p.restore();
    }
    const int fr = o->frames();
    if (fr) {
        p.setPen(pen);
        if (fr & ReportObject::LeftSide) p.drawLine(px.topLeft(), px.bottomLeft());
        if (fr & ReportObject::TopSide) p.drawLine(px.topLeft(), px.topRight());
        if (fr & ReportObject::RightSide) p.drawLine(px.topRight(), px.bottomRight());
        if (fr & ReportObject::BottomSide) p.drawLine(px.bottomLeft(), px.bottomRight());
    } else if (o->kind() == ReportObject::Text) {
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DotLine));
        p.drawRect(px);
    }
}

void DesignCanvas::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double s = scale();
    QFont captionFont = font();
    // Caption text is 60% of the caption height in pixels, but never under 8 px.
    captionFont.setPixelSize(qMax(8, int(CaptionHeight * s * 0.6)));
    if (m_layout->bands().isEmpty()) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter, tr("空白模板：用工具栏“带区”添加带区"));
    }
    for (ReportBand *b : m_layout->bands()) {
        const QRectF body = bandRect(b);
        const QRectF caption(body.left(), body.top() - CaptionHeight, body.width(), CaptionHeight);
        const QRectF cpx(toPixels(caption.topLeft()), QSizeF(caption.width() * s, caption.height() * s));
        const QRectF bpx(toPixels(body.topLeft()), QSizeF(body.width() * s, body.height() * s));
        // The caption of the selected band is drawn in a highlight colour.
        p.fillRect(cpx, b == m_band ? QColor(0x9c, 0xc3, 0xe8) : QColor(0xe9, 0xe9, 0xe9));
        p.setPen(Qt::black);
        p.setFont(captionFont);
        p.drawText(cpx.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(b));
        p.fillRect(bpx, Qt::white);
        // A light grid every 5 mm helps placing by eye; the snap itself is 1 mm.
        p.setPen(QPen(QColor(0xee, 0xee, 0xee), 1));
        for (double x = 5; x < body.width(); x += 5)
            p.drawLine(QPointF(bpx.left() + x * s, bpx.top()), QPointF(bpx.left() + x * s, bpx.bottom()));
        for (double y = 5; y < body.height(); y += 5)
            p.drawLine(QPointF(bpx.left(), bpx.top() + y * s), QPointF(bpx.right(), bpx.top() + y * s));
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawRect(bpx);
        for (ReportObject *o : b->objects()) {
            QRectF r = objectRect(o);
            // Selected objects are drawn with the pending drag delta, so the preview matches what
            // release will commit; a resize preview changes only the anchor.
            if (m_selection.contains(o)) {
                if (m_drag == Drag::Move)
                    r.translate(m_dragDelta);
                else if (m_drag == Drag::Resize && o == m_anchor)
                    r.setSize(r.size() + QSizeF(m_dragDelta.x(), m_dragDelta.y()));
            }
            paintObject(p, o, r);
        }
    }
    // Selection marks on top of everything.
    for (const auto &o : m_selection) {
        if (!o)
            continue;
        QRectF r = objectRect(o);
        if (m_drag == Drag::Move)
            r.translate(m_dragDelta);
        else if (m_drag == Drag::Resize && o == m_anchor)
            r.setSize(r.size() + QSizeF(m_dragDelta.x(), m_dragDelta.y()));
        const QRectF px = QRectF(toPixels(r.topLeft()), QSizeF(r.width() * s, r.height() * s)).normalized();
        p.setPen(QPen(QColor(0x1e, 0x64, 0xd2), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(px.adjusted(-1, -1, 1, 1));
        p.fillRect(QRectF(px.bottomRight() - QPointF(kHandlePx - 2, kHandlePx - 2), QSizeF(kHandlePx - 1, kHandlePx - 1)),
                   QColor(0x1e, 0x64, 0xd2));
    }
    // The rubber rectangle is kept in pixels and drawn normalized, since it can be dragged up or
    // to the left.
    if (m_drag == Drag::Rubber && !m_rubber.isNull()) {
        p.setPen(QPen(QColor(0x1e, 0x64, 0xd2), 1, Qt::DotLine));
        p.setBrush(QColor(0x1e, 0x64, 0xd2, 30));
        p.drawRect(m_rubber.normalized());
    }
}

} // namespace shd::report
