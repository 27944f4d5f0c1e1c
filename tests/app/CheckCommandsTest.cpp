// "Проверки…": the dialog's choices reach the next check's reports, the
// status bar and the results table's tooltips, never its rows or summary;
// they are kept in Settings.ini only once chosen, and the frame rate holds
// for the check.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "AppFont.h"
#include "CheckCommands.h"
#include "ChecksDialog.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ReportCommands.h"
#include "ResultsPanel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "StatusBar.h"
#include "TForm1.h"

using tavrik::app::TForm1;

namespace {

// The second timecode mistyped (10:02:03 for 01:02:03), a timecode with a
// dot in the third paragraph: five interval rows and one paragraph row.
const QString kText = QStringLiteral(
    "01:01:40 Раз.\n01:01:50 Два.\n10:02:03 Три.\n01:02:10 Четыре и 00.05.06.\n01:02:20 Пять.\n"
    "01:02:30 Шесть");

}  // namespace

class CheckCommandsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TForm1> form_;
    QStringList boxes_;
    QString reportPath_;

    QString settingsPath() const { return dir_->filePath(QStringLiteral("Settings.ini")); }
    tavrik::ui::ResultsTable* table() const { return form_->resultsTable(); }

    void open() {
        form_ = std::make_unique<TForm1>(settingsPath());
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    void check(const QString& text) {
        form_->editor()->setPlainText(text);
        QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("Button2")),
                          Qt::LeftButton);
        QTRY_VERIFY(form_->inResultsMode() || !boxes_.isEmpty());
    }
    // The dialog opened by its key, ticked as asked and accepted.
    void choose(bool typo, bool density, bool otherForm, int fps = 25) {
        // A closed dialog leaves the window inactive on the offscreen platform.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTest::keyClick(form_->editor(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        tavrik::app::ChecksDialog* dialog = form_->checkCommands()->dialog();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QCheckBox*>(QStringLiteral("typoCheck"))->setChecked(typo);
        dialog->findChild<QCheckBox*>(QStringLiteral("densityCheck"))->setChecked(density);
        dialog->findChild<QCheckBox*>(QStringLiteral("otherFormCheck"))->setChecked(otherForm);
        auto* rate = dialog->findChild<QComboBox*>(QStringLiteral("frameRate"));
        rate->setCurrentIndex(rate->findData(fps));
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"))
            ->button(QDialogButtonBox::Ok)
            ->click();
        QVERIFY(form_->checkCommands()->dialog() == nullptr);
    }
    QString report() {
        reportPath_ = dir_->filePath(QStringLiteral("report.html"));
        QFile::remove(reportPath_);
        form_->reportCommands()->saveReport();
        QFile file(reportPath_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString summary() const {
        QStringList texts;
        for (const QLabel* label :
             form_->findChild<tavrik::ui::ResultsPanel*>()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    }

  private slots:
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook(
            [this](tavrik::app::BoxKind, const QString& text) { boxes_.append(text); });
        tavrik::app::setReportDialogHook(
            [this](const QStringList&, QString*) { return reportPath_; });
    }
    void cleanupTestCase() {
        tavrik::app::setMessageBoxHook({});
        tavrik::app::setReportDialogHook({});
    }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        boxes_.clear();
    }
    void cleanup() {
        form_.reset();
        dir_.reset();
    }

    // The chosen checks' findings are in the report and counted in the
    // status bar; the table's rows, texts and the summary stay as without
    // them; the typo's hint is the tooltip of the mistyped timecode's cell.
    void chosenChecksReachReportsNotRows() {
        open();
        check(kText);
        const int rows = table()->model()->rowCount();
        QStringList cells;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 5; ++column) {
                cells << table()->model()->index(row, column).data().toString();
            }
        }
        const QString plainSummary = summary();
        const QString plainReport = report();
        QVERIFY(!plainReport.contains(QStringLiteral("возможно")));
        QVERIFY(!table()->model()->index(1, 1).data(Qt::ToolTipRole).isValid());

        choose(true, false, true);
        QTest::keyClick(form_->editor(), Qt::Key_F5);
        QTRY_VERIFY(form_->inResultsMode() && !form_->resultsStale());
        QCOMPARE(table()->model()->rowCount(), rows);
        QStringList after;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 5; ++column) {
                after << table()->model()->index(row, column).data().toString();
            }
        }
        QCOMPARE(after, cells);
        QCOMPARE(summary(), plainSummary);
        QCOMPARE(form_->statusBar()->panelText(0),
                 QStringLiteral("Опечаток: 1, в другой форме: 1"));
        // Row 1 is 01:01:50 → 10:02:03: its second cell is the one mistyped.
        QCOMPARE(table()->model()->index(1, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("возможно, 01:02:03"));
        QCOMPARE(table()->model()->index(2, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("возможно, 01:02:03"));
        QVERIFY(!table()->model()->index(1, 0).data(Qt::ToolTipRole).isValid());
        // The window holds other tooltips back; the table's are shown.
        const QRect cell = table()->visualRect(table()->model()->index(1, 1));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        table()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table()->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("возможно, 01:02:03"));
        QToolTip::hideText();
        const QString withChecks = report();
        QVERIFY2(withChecks.contains(QStringLiteral("возможно, 01:02:03")), qPrintable(withChecks));
        QVERIFY(withChecks.contains(QStringLiteral("00.05.06")));
        QVERIFY(boxes_.isEmpty());

        // None chosen again: nothing of them in the report or the tooltips.
        choose(false, false, false);
        QTest::keyClick(form_->editor(), Qt::Key_F5);
        QTRY_VERIFY(form_->inResultsMode() && !form_->resultsStale());
        QVERIFY(!report().contains(QStringLiteral("возможно")));
        QVERIFY(!table()->model()->index(1, 1).data(Qt::ToolTipRole).isValid());
    }

    // Settings.ini: no [Checks] section until the dialog is used; the
    // choices and the frame rate come back with the next window.
    void choicesAreKeptOnlyOnceChosen() {
        open();
        form_->close();
        form_.reset();
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("[Checks]"));
        file.close();

        open();
        choose(false, true, false, 30);
        form_->close();
        form_.reset();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("[Checks]"));
        file.close();

        open();
        tavrik::app::CheckCommands* commands = form_->checkCommands();
        QVERIFY(commands->checks().density);
        QVERIFY(!commands->checks().typo);
        QCOMPARE(commands->frameRate(), 30);
        // Frame 29 is right at 30 a second, wrong at 25.
        form_->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
        check(QStringLiteral("00:00:01:00 Раз.\n00:00:02:29 Два."));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QLatin1Char('\n'))));
        QVERIFY(form_->inResultsMode());
    }
};

QTEST_MAIN(CheckCommandsTest)
#include "CheckCommandsTest.moc"
