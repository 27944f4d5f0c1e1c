// "Плотность…": the view maps a click to the interval under it and bands the
// bad stretches; the command opens it on the last check only, and a click
// leads the editor to the interval's timecode.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "AppFont.h"
#include "CheckCommands.h"
#include "DensityCommands.h"
#include "DensityView.h"
#include "EditorText.h"
#include "MessageBoxes.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "WindowFixture.h"

using tavrik::DensityMark;
using tavrik::app::DensityView;

namespace {

// Three stretches of about the same length: 40 characters in 1 s (too
// dense), in 10 s (fine) and in 40 s (a gap).
const QString kText = QStringLiteral("00:00:00 %1\n00:00:01 %2\n00:00:11 %3\n00:00:51 Конец.\n")
                          .arg(QString(39, QLatin1Char('a')), QString(39, QLatin1Char('b')),
                               QString(39, QLatin1Char('c')));

// The widget column in the middle of a point's stretch.
int middleOf(const DensityView& view, const tavrik::DensityPoint& point) {
    const QRect plot = view.plotRect();
    const auto length = static_cast<double>(view.result()->text().size());
    const double middle = (static_cast<double>(point.entry) + static_cast<double>(point.end)) / 2;
    return plot.left() + static_cast<int>(middle / length * plot.width());
}

}  // namespace

class DensityViewTest : public QObject, public tavrik::test::WindowFixture {
    Q_OBJECT

    QStringList boxes_;

    void check() {
        QSignalSpy finished(form_.get(), &tavrik::app::TForm1::checkFinished);
        form_->Button2Click();
        QVERIFY(finished.wait(30000));
    }

  private slots:
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook(
            [this](tavrik::app::BoxKind, const QString& text) { boxes_.append(text); });
    }
    void init() { boxes_.clear(); }
    void cleanup() { closeWindow(); }

    void clickLeadsToTheIntervalAndBadStretchesAreRed() {
        const std::string text = tavrik::ui::editorCheckText(kText);
        auto result = std::make_shared<const tavrik::CheckResult>(
            tavrik::runCheck(text, tavrik::CheckOptions{}));
        QVERIFY(result->completed());
        DensityView view;
        view.resize(600, 240);
        view.setCheck(result, tavrik::DensityLimits{});
        const auto& series = view.series();
        QCOMPARE(series.size(), 3U);
        const DensityMark expected[] = {DensityMark::Dense, DensityMark::None, DensityMark::Gap};
        const QImage picture = view.grab().toImage();
        QSignalSpy clicked(&view, &DensityView::placeClicked);
        for (std::size_t i = 0; i < series.size(); ++i) {
            const int x = middleOf(view, series[i]);
            QVERIFY(view.pointAt(x) != nullptr);
            QCOMPARE(view.pointAt(x)->row, i);
            QCOMPARE(view.markAt(x), expected[i]);
            // The band behind a bad stretch, the plain ground behind a good one.
            const QColor ground = picture.pixelColor(x, view.plotRect().top() + 1);
            QCOMPARE(ground == QColor(255, 214, 214), expected[i] != DensityMark::None);
            QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(x, view.plotRect().center().y()));
            QCOMPARE(clicked.size(), static_cast<qsizetype>(i + 1));
            QCOMPARE(clicked.back().front().toLongLong(), static_cast<qint64>(series[i].entry));
        }
        // Beside the plot nothing is hit.
        QCOMPARE(view.pointAt(view.plotRect().left() - 2), nullptr);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(clicked.size(), 3);
    }

    void commandShowsTheLastCheck() {
        makeFolder();
        openForm();
        QAction* density = form_->densityCommands()->densityAction();
        QCOMPARE(density->text(), QStringLiteral("Плотность…"));
        QCOMPARE(density->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        const std::unique_ptr<QMenu> menu(form_->editor()->createContextMenu(QPoint(1, 1)));
        QVERIFY(menu->actions().contains(density));

        // No check yet: it says so and shows nothing.
        form_->editor()->setPlainText(kText);
        density->trigger();
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(boxes_.front().contains(QStringLiteral("после проверки")));
        QCOMPARE(form_->densityCommands()->view(), nullptr);

        check();
        QVERIFY(form_->resultsTable()->popupMenu()->actions().contains(density));
        QTest::keyClick(form_->editor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        DensityView* view = form_->densityCommands()->view();
        QVERIFY(view != nullptr);
        QVERIFY(view->isVisible());
        QCOMPARE(view->series().size(), 3U);
        // The limits are those of "Проверки…".
        tavrik::ExtraOptions checks = form_->checkCommands()->checks();
        checks.limits.maxCps = 50;
        form_->checkCommands()->setChoices(checks, form_->checkCommands()->frameRate());
        density->trigger();
        QCOMPARE(view->markAt(middleOf(*view, view->series()[0])), DensityMark::None);

        // A click on the gap: the caret at its timecode, the third line.
        const int x = middleOf(*view, view->series()[2]);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, view->plotRect().center().y()));
        const int third = kText.indexOf(QStringLiteral("00:00:11"));
        QCOMPARE(form_->editor()->textCursor().position(), third);
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!view->isVisible());

        // After an edit the check no longer speaks for the text.
        QTextCursor cursor(form_->editor()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("x"));
        boxes_.clear();
        density->trigger();
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(boxes_.front().contains(QStringLiteral("F5")));
    }
};

QTEST_MAIN(DensityViewTest)
#include "DensityViewTest.moc"
