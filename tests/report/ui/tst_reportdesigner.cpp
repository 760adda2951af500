// The report designer on the offscreen platform: keys, mouse, undo, save and what the saved
// bytes print.
#include "report/reportengine.h"
#include "report/reporttemplate.h"
#include "report/tablesource.h"
#include "report/ui/designcanvas.h"
#include "report/ui/expressioneditor.h"
#include "report/ui/propertypanel.h"
#include "report/ui/reportdesigner.h"

#include "forms/prompter.h"

#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QMimeData>
#include <QScrollArea>
#include <QUndoStack>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd::report;

namespace {
// Walks the pages in order and returns the first text item whose text matches exactly, or nullptr;
// the pointer refers into the document's own item list, so it is usable only while that document
// lives.
const DisplayItem *findText(const ReportDocument &doc, const QString &text)
{
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const DisplayItem &i : doc.items(p))
            if (i.kind == DisplayItem::Text && i.text == text)
                return &i;
    return nullptr;
}
} // namespace

// Each slot builds its own ReportDesigner, so no state passes between test functions;
// closingWithChangesAsksToSave runs once per row of its _data table.
class TestReportDesigner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toolbarObjectsDoNotCoverEachOther();
    void keysPropertiesUndoAndSavePrintTheMovedObject();
    void closingWithChangesAsksToSave_data();
    void closingWithChangesAsksToSave();
    void mouseMovesOnTheGridAndRubberBandSelectsForAlignment();
    void droppedFieldBecomesATextObjectWithEmptyData();
    void clipboardAndDeleteAreUndoable();
    void expressionCheckReportsThePosition();
};

void TestReportDesigner::keysPropertiesUndoAndSavePrintTheMovedObject()
{
    ReportDesigner d;
    // An empty template gives a blank layout; the band and object are then added through the
    // canvas so that every change lands on the designer's undo stack.
    QVERIFY(d.loadTemplate({}));
    QByteArray saved;
    // The handler stands in for storage: it keeps the bytes save() produces and reports success,
    // which is what lets save() clear the modified flag below.
    d.setSaveHandler([&](const QByteArray &b, QString *) {
        saved = b;
        return true;
    });
    d.show();
    DesignCanvas *canvas = d.canvas();
    ReportBand *band = canvas->addBand(ReportBand::PageHeader);
    QVERIFY(band);
    // With no band given, the object goes into the band just added; (2, 1) is its position in
    // millimetres, as the arithmetic below shows.
    ReportObject *o = canvas->addObject(ReportObject::Text, nullptr, {2, 1}, u"移动的文本"_s);
    QVERIFY(o);
    QCOMPARE(o->parent(), band);

    // Key events go to the focused widget, so the canvas needs focus before the clicks.
    canvas->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier); // 0.1 mm
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier); // wider by 1 mm
    // Worked values: x = 2 + 3 × 1 mm + 0.1 mm = 5.1, y = 1 + 1 mm = 2, and the width grows by 1
    // mm from its default 30 to 31.
    QCOMPARE(o->x(), 5.1);
    QCOMPARE(o->y(), 2.0);
    QCOMPARE(o->width(), 31.0);

    // A property through its editor in the panel.
    auto *size = qobject_cast<QDoubleSpinBox *>(d.properties()->editor(u"fontSize"_s));
    QVERIFY(size);
    // Setting the spin box is enough: the panel passes the change to the object and, as the undo
    // below shows, onto the undo stack.
    size->setValue(14);
    QCOMPARE(o->fontSize(), 14.0);

    QUndoStack *undo = d.undoStack();
    undo->undo(); // font size
    QCOMPARE(o->fontSize(), 0.0);
    QCOMPARE(size->value(), 0.0); // the panel follows
    undo->undo(); // width
    undo->undo(); // the arrow moves: one step per kind of key
    QCOMPARE(o->x(), 2.0);
    QCOMPARE(o->y(), 1.0);
    // Three redos replay the moves, the width and the font size in that order, so the state
    // matches the one checked before the undos.
    undo->redo();
    undo->redo();
    undo->redo();
    QCOMPARE(o->x(), 5.1);
    QCOMPARE(o->fontSize(), 14.0);

    QVERIFY(d.isModified());
    // save() hands the template to the handler above, so saved then holds the bytes as they would
    // be stored.
    QVERIFY(d.save());
    QVERIFY(!d.isModified());

    // A fresh engine reads the saved bytes, so the checks below prove the move, width and font
    // survived serialisation, not just the designer's in-memory objects.
    ReportEngine engine;
    QString error;
    QVERIFY2(engine.loadFromBytes(saved, &error), qPrintable(error));
    QVERIFY2(engine.prepare(&error), qPrintable(error));
    const DisplayItem *item = findText(engine.document(), u"移动的文本"_s);
    QVERIFY(item);
    const QMarginsF m = engine.layout().margins();
    // Printed coordinates are page coordinates: the object's offsets within the band plus the page
    // margins, e.g. left = margin + 5.1.
    QCOMPARE(item->rect.left(), m.left() + 5.1);
    QCOMPARE(item->rect.top(), m.top() + 2.0);
    QCOMPARE(item->rect.width(), 31.0);
    // The display item carries only a style index; the font is looked up in the document's style
    // table.
    QCOMPARE(engine.document().style(item->style).font.pointSizeF(), 14.0);
}

void TestReportDesigner::toolbarObjectsDoNotCoverEachOther()
{
    ReportDesigner d;
    d.loadTemplate(R"(<report version="1"><band type="pageHeader" height="25"/></report>)");
    d.show();
    DesignCanvas *canvas = d.canvas();
    // Selecting the band first makes addObject without a band put each new object into it.
    canvas->selectBand(d.layout()->bands().first());
    QList<ReportObject *> added;
    // Each kind goes to the canvas's default placement; the pairwise loop below checks that
    // successive defaults do not overlap.
    for (ReportObject::Kind k : {ReportObject::Text, ReportObject::Picture, ReportObject::Barcode})
        added << canvas->addObject(k);
    QVERIFY(!added.contains(nullptr));
    for (int i = 0; i < added.size(); ++i)
        for (int j = i + 1; j < added.size(); ++j)
            QVERIFY2(!added[i]->geometry().intersects(added[j]->geometry()), qPrintable(added[j]->name()));
    // The property panel of a text object shows every editor whole: no sideways scrolling.
    canvas->selectObjects({added.first()});
    auto *panel = d.findChild<PropertyPanel *>();
    QVERIFY(panel);
    auto *scroll = panel->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // QTRY_COMPARE polls, since the scroll area's range settles only after layout runs in the
    // event loop.
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    // … and the field list and the page keep their room beside it.
    auto *split = qobject_cast<QSplitter *>(panel->parentWidget());
    QVERIFY(split);
    for (int size : split->sizes())
        QVERIFY2(size >= 150, qPrintable(QString::number(size)));
    // A dropped field stays where it was dropped, even over another object.
    ReportObject *dropped = canvas->addObject(ReportObject::Text, nullptr, added.first()->geometry().topLeft() + QPointF(1, 1));
    QCOMPARE(dropped->geometry().topLeft(), added.first()->geometry().topLeft() + QPointF(1, 1));
}

void TestReportDesigner::closingWithChangesAsksToSave_data()
{
    // Each row gives the button the scripted prompter returns and whether the save handler should
    // have run.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("OK saves") << int(shd::Prompter::Ok) << true;
    QTest::newRow("Cancel leaves the stored one") << int(shd::Prompter::Cancel) << false;
}

void TestReportDesigner::closingWithChangesAsksToSave()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    // Declared before the designer, the prompter is destroyed after it.
    shd::ScriptedPrompter prompter;
    ReportDesigner d;
    d.loadTemplate(R"(<report version="1"><band type="pageHeader" height="10"/></report>)");
    int saves = 0;
    d.setSaveHandler([&](const QByteArray &, QString *) {
        ++saves;
        return true;
    });
    d.show();
    // A close with nothing changed must not ask; showing again reopens the same designer.
    d.close(); // unchanged: no question
    QVERIFY(prompter.shown().isEmpty());
    d.show();
    // Adding an object marks the designer modified, so the next close has to ask.
    d.canvas()->addObject(ReportObject::Line);
    prompter.answer(shd::Prompter::Button(answer));
    d.close();
    QCOMPARE(prompter.texts(), QStringList{u"再次确认，是否保存修改?"_s});
    QCOMPARE(prompter.shown().first().icon, shd::Prompter::Warning);
    QCOMPARE(saves, saved ? 1 : 0);
    // Both answers end with the window closed: Cancel only skips the save, leaving the stored
    // template as it was.
    QVERIFY(!d.isVisible());
}

void TestReportDesigner::mouseMovesOnTheGridAndRubberBandSelectsForAlignment()
{
    ReportDesigner d;
    d.loadTemplate(R"(<report version="1"><band type="masterData" height="30" dataset="d">
<text id="1" name="A" x="10" y="2" width="20" height="5">A</text>
<text id="2" name="B" x="40" y="12" width="15" height="5">B</text>
</band></report>)");
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    DesignCanvas *c = d.canvas();
    ReportObject *a = d.layout()->findObject(u"A"_s);
    ReportObject *b = d.layout()->findObject(u"B"_s);
    // Converts millimetre positions on the canvas to widget pixels for the mouse events.
    const auto px = [&](double x, double y) { return c->toPixels(QPointF(x, y)).toPoint(); };
    // bandRect uses millimetres like the objects, since its top is added to object y values, which
    // are relative to the band, before conversion.
    const double top = c->bandRect(d.layout()->bands().first()).top();

    // Drag A by about 7.4 mm right and 3.3 mm down: it lands on whole millimetres.
    QTest::mousePress(c, Qt::LeftButton, {}, px(15, top + 4));
    QTest::mouseMove(c, px(22.4, top + 7.3));
    QTest::mouseRelease(c, Qt::LeftButton, {}, px(22.4, top + 7.3));
    QCOMPARE(a->x(), 17.0);
    QCOMPARE(a->y(), 5.0);

    // A rubber band round both, then align left on the first selected.
    QTest::mousePress(c, Qt::LeftButton, {}, px(1, top + 0.5));
    QTest::mouseMove(c, px(80, top + 25));
    QTest::mouseRelease(c, Qt::LeftButton, {}, px(80, top + 25));
    QCOMPARE(c->selectedObjects().size(), 2);
    c->arrange(DesignCanvas::AlignLeft);
    QCOMPARE(a->x(), b->x());
    c->arrange(DesignCanvas::SameWidth);
    QCOMPARE(a->width(), b->width());

    // Ctrl-click takes one out of the selection.
    QTest::mouseClick(c, Qt::LeftButton, Qt::ControlModifier, px(b->x() + 1, top + b->y() + 1));
    QCOMPARE(c->selectedObjects().size(), 1);
}

void TestReportDesigner::droppedFieldBecomesATextObjectWithEmptyData()
{
    ReportDesigner d;
    d.loadTemplate({});
    // The field list comes from the columns: a source without rows still offers its fields.
    TableSource empty({u"fName"_s, u"fQty"_s});
    // Sources are given as a name and its field names; the field list turns each field into a
    // bracketed expression such as [Rpt_Detail.fQty].
    d.setDataSources({{u"Rpt_Detail"_s, empty.fieldNames()}});
    QVERIFY(d.fieldList()->expressions().contains(u"[Rpt_Detail.fQty]"_s));
    d.show();
    DesignCanvas *c = d.canvas();
    ReportBand *band = c->addBand(ReportBand::MasterData);
    // The drop point is 20.3 mm right and 1.2 mm down from the band's top-left, in pixels; the
    // checks below show it snaps to (20, 1).
    const QPointF at = c->toPixels(c->bandRect(band).topLeft() + QPointF(20.3, 1.2));
    QMimeData mime;
    // The payload is the expression text itself, which becomes the text of the new object.
    mime.setData(DesignCanvas::fieldMimeType(), "[Rpt_Detail.fQty]");
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    // Straight to the canvas: a synthetic drop has no drag behind it for the application to route.
    static_cast<QObject *>(c)->event(&drop);
    QCOMPARE(band->objects().size(), 1);
    ReportObject *o = band->objects().first();
    QCOMPARE(o->text(), u"[Rpt_Detail.fQty]"_s);
    QCOMPARE(o->x(), 20.0);
    QCOMPARE(o->y(), 1.0);
    // One undo removes the dropped object, so the drop is a single undoable step.
    d.undoStack()->undo();
    QVERIFY(band->objects().isEmpty());
}

void TestReportDesigner::clipboardAndDeleteAreUndoable()
{
    ReportDesigner d;
    d.loadTemplate(R"(<report version="1"><band type="pageHeader" height="20">
<picture id="1" name="Picture1" x="0" y="0" width="30" height="15"/></band></report>)");
    DesignCanvas *c = d.canvas();
    ReportBand *band = d.layout()->bands().first();
    // No show() here: copy, paste and delete are called directly on the canvas.
    c->selectObjects({band->objects().first()});
    c->copySelection();
    c->paste();
    QCOMPARE(band->objects().size(), 2);
    ReportObject *copy = band->objects().at(1);
    QCOMPARE(copy->kind(), ReportObject::Picture);
    QVERIFY(copy->name() != u"Picture1"_s); // the logo slot stays unique
    // The pasted copy lands 2 mm right of the original at x 0, so it does not sit exactly on top
    // of it.
    QCOMPARE(copy->x(), 2.0);
    c->selectObjects({copy});
    c->deleteSelection();
    QCOMPARE(band->objects().size(), 1);
    d.undoStack()->undo();
    QCOMPARE(band->objects().size(), 2);
    // Deleting a selected band takes its objects with it; the undo must bring back both, the
    // pasted copy included.
    c->selectBand(band);
    c->deleteSelection();
    QVERIFY(d.layout()->bands().isEmpty());
    d.undoStack()->undo();
    QCOMPARE(d.layout()->bands().size(), 1);
    QCOMPARE(d.layout()->bands().first()->objects().size(), 2);
}

void TestReportDesigner::expressionCheckReportsThePosition()
{
    ExpressionEditor ok(u"合计：[SUM(Rpt_Detail.fMoney)]"_s, {});
    QVERIFY(ok.check());
    // This expression lacks the closing parenthesis of SUM, so check() fails and its message has
    // to say where.
    ExpressionEditor bad(u"合计：[SUM(Rpt_Detail.fMoney]"_s, {});
    QVERIFY(!bad.check());
    QVERIFY2(bad.message().contains(u"位置"_s), qPrintable(bad.message()));
}

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
