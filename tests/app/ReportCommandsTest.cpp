// The window's commands on findings: F8 / Shift+F8 walk the results table
// (wrapping at the ends) from the editor or the table, Enter on a cell
// navigates, the popup menu shows each command with its key, and
// "Сохранить отчёт…" writes the report in the type chosen in the dialog.
// Boxes and file dialogs go to hooks.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "AppFont.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ReportCommands.h"
#include "ReportFile.h"
#include "ResultsPanel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "StatusBar.h"
#include "TForm1.h"

using tavrik::app::BoxKind;
using tavrik::app::TForm1;

namespace {

// Three interval rows (the second backward), a paragraph-end row and an
// unpaired-bracket row: five rows in all.
const QString kText =
    QStringLiteral("00:00:10 Первый.\n00:02:00 Второй.\n00:01:00 Назад.\n00:01:30 Конец\n(скобка.");

}  // namespace

class ReportCommandsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TForm1> form_;
    QStringList boxes_;
    QString dialogAnswer_;
    QString dialogFilter_;  // the filter the dialog "chooses"; empty keeps the preselected one
    QStringList dialogFilters_;
    QStringList questions_;
    tavrik::app::SaveAnswer questionAnswer_ = tavrik::app::SaveAnswer::Cancel;
    int reportDialogs_ = 0;

    tavrik::ui::ResultsTable* table() const { return form_->resultsTable(); }

    void openAndCheck() {
        form_ = std::make_unique<TForm1>(dir_->filePath(QStringLiteral("Settings.ini")));
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->editor()->setPlainText(kText);
        QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("Button2")),
                          Qt::LeftButton);
        QTRY_VERIFY(form_->inResultsMode());
        QCOMPARE(table()->model()->rowCount(), 5);
        // The jump left the backward row current, in column 1.
        QCOMPARE(table()->currentIndex(), table()->model()->index(1, 1));
    }

    QString cellText(int row, int column) const {
        return table()->model()->index(row, column).data().toString();
    }

  private slots:
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook(
            [this](BoxKind, const QString& text) { boxes_.append(text); });
        tavrik::app::setSaveQuestionHook([this](const QString& question) {
            questions_.append(question);
            return questionAnswer_;
        });
        tavrik::app::setReportDialogHook([this](const QStringList& filters, QString* selected) {
            ++reportDialogs_;
            dialogFilters_ = filters;
            if (!dialogFilter_.isEmpty() && selected != nullptr) {
                *selected = dialogFilter_;
            }
            return dialogAnswer_;
        });
    }
    void cleanupTestCase() {
        tavrik::app::setMessageBoxHook({});
        tavrik::app::setReportDialogHook({});
        tavrik::app::setSaveQuestionHook({});
    }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        boxes_.clear();
        dialogAnswer_.clear();
        dialogFilter_.clear();
        questions_.clear();
        questionAnswer_ = tavrik::app::SaveAnswer::Cancel;
        reportDialogs_ = 0;
    }
    void cleanup() {
        form_.reset();
        dir_.reset();
    }

    void f8WalksTheRowsFromTheEditorAndWraps() {
        openAndCheck();
        form_->editor()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form_->editor());
        QSignalSpy navigated(table(), &tavrik::ui::ResultsTable::navigateRequested);

        // Row 2 is a faultless interval: passed over. The last F8 wraps to
        // the first row (a long interval, highlighted).
        const int expectedRows[] = {3, 4, 0, 1};
        for (int row : expectedRows) {
            QTest::keyClick(form_->editor(), Qt::Key_F8);
            QCOMPARE(table()->currentIndex(), table()->model()->index(row, 1));
            QCOMPARE(table()->selectionModel()->selectedIndexes().size(), 1);
            QCOMPARE(navigated.count(), 1);
            // The row's finding: an interval's later timecode, another row's snippet.
            QCOMPARE(navigated.takeFirst().at(0).toString(), cellText(row, row < 3 ? 1 : 0));
            // The editor keeps the focus: the user can fix the text in turn.
            QCOMPARE(QApplication::focusWidget(), form_->editor());
        }
        // The text of the row is what the editor marks.
        QCOMPARE(form_->editor()->textCursor().block().text().left(8), QStringLiteral("00:01:00"));
    }

    void shiftF8WalksBackFromTheTableAndWraps() {
        openAndCheck();
        table()->setCurrentIndex(table()->model()->index(0, 0));
        table()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), table());
        QTest::keyClick(table(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(table()->currentIndex(), table()->model()->index(4, 0));  // wrapped to the end
        QTest::keyClick(table(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(table()->currentIndex(), table()->model()->index(3, 0));
        QCOMPARE(QApplication::focusWidget(), table());
        // The bracket row's snippet is what the editor selected last but one.
        QVERIFY(table()->stepRow(1) == false);
        QVERIFY(table()->stepRow(1) == true);  // 4 -> 0 wraps
    }

    void enterOnACellNavigates() {
        openAndCheck();
        table()->setFocus();
        table()->setCurrentIndex(table()->model()->index(3, 0));
        QSignalSpy navigated(table(), &tavrik::ui::ResultsTable::navigateRequested);
        QTest::keyClick(table(), Qt::Key_Return);
        QCOMPARE(navigated.count(), 1);
        QCOMPARE(navigated.at(0).at(0).toString(), cellText(3, 0));
        QTest::keyClick(table(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(navigated.count(), 2);
        QCOMPARE(QApplication::focusWidget(), table());
        QCOMPARE(table()->currentIndex(), table()->model()->index(3, 0));
        // On a narrowed column's cell (a value, "5" or so found anywhere):
        // by the row's finding, the backward timecode on line 3.
        table()->setCurrentIndex(table()->model()->index(1, 2));
        QTest::keyClick(table(), Qt::Key_Return);
        QCOMPARE(navigated.count(), 3);
        QCOMPARE(navigated.at(2).at(0).toString(), cellText(1, 1));
        QCOMPARE(form_->editor()->textCursor().block().blockNumber(), 2);
    }

    void ctrlEndThenF8GoesToTheFirstFinding() {
        openAndCheck();
        // Ctrl+End then F8 wraps to the first finding, not to a value cell.
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(table(), Qt::Key_F8);
        QCOMPARE(table()->currentIndex().row(), 0);
        QCOMPARE(form_->editor()->textCursor().block().blockNumber(), 1);
    }

    // After an edit the results describe a text that is no more: the summary
    // greyed, the hint in the status bar, and the report asks first.
    void editedTextMakesTheResultsStale_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("checkedAgain");
        QTest::newRow("Отмена") << int(tavrik::app::SaveAnswer::Cancel) << 0 << false;
        QTest::newRow("Нет") << int(tavrik::app::SaveAnswer::No) << 1 << false;
        QTest::newRow("Да") << int(tavrik::app::SaveAnswer::Yes) << 1 << true;
    }
    void editedTextMakesTheResultsStale() {
        QFETCH(int, answer);
        QFETCH(int, dialogs);
        QFETCH(bool, checkedAgain);
        openAndCheck();
        auto* panel = form_->resultsPanel();
        const auto colourOf = [](const QLabel* label) {
            return label->palette().color(QPalette::WindowText);
        };
        const QColor backward = colourOf(panel->captionLabel(tavrik::kSummaryBackward));
        QVERIFY(!form_->resultsStale());
        // Navigation is not an edit.
        QTest::keyClick(form_->editor(), Qt::Key_F8);
        QVERIFY(!form_->resultsStale());

        QTextCursor cursor(form_->editor()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n00:00:05 Ещё назад."));
        QVERIFY(form_->resultsStale());
        for (std::size_t row = 0; row < tavrik::kSummaryRowCount; ++row) {
            QCOMPARE(colourOf(panel->captionLabel(row)), QColor(0x80, 0x80, 0x80));
            QCOMPARE(colourOf(panel->numberLabel(row)), QColor(0x80, 0x80, 0x80));
        }
        QCOMPARE(form_->statusBar()->panelText(0),
                 QStringLiteral("Текст изменён после проверки — F5 проверит снова"));

        questionAnswer_ = static_cast<tavrik::app::SaveAnswer>(answer);
        dialogAnswer_ = dir_->filePath(QStringLiteral("report.csv"));
        dialogFilter_ = tavrik::app::reportFileFilters().at(1);
        form_->reportCommands()->saveReport();
        QCOMPARE(questions_.size(), 1);
        QTRY_COMPARE(reportDialogs_, dialogs);
        QCOMPARE(QFile::exists(dialogAnswer_), dialogs == 1);
        QCOMPARE(form_->resultsStale(), !checkedAgain);
        if (checkedAgain) {
            // The report of the new check: the second backward timecode in it.
            QCOMPARE(form_->backwardCount(), 2);
            QCOMPARE(colourOf(panel->captionLabel(tavrik::kSummaryBackward)), backward);
            QVERIFY(form_->statusBar()->panelText(0) !=
                    QStringLiteral("Текст изменён после проверки — F5 проверит снова"));
        }
    }

    void commandsAreOffInInputMode() {
        form_ = std::make_unique<TForm1>(dir_->filePath(QStringLiteral("Settings.ini")));
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        const auto* commands = form_->reportCommands();
        for (QAction* action : commands->actions()) {
            QVERIFY(!action->isEnabled());
        }
        QTest::keyClick(form_->editor(), Qt::Key_F8);
        QCOMPARE(table()->currentIndex(), table()->model()->index(0, 0));
    }

    void popupMenuShowsEachCommandWithItsKey() {
        openAndCheck();
        QStringList items;
        for (QAction* action : table()->popupMenu()->actions()) {
            if (!action->isSeparator()) {
                items.append(action->text() + QLatin1Char('|') +
                             action->shortcut().toString(QKeySequence::PortableText));
                QVERIFY(action->isShortcutVisibleInContextMenu() ||
                        action->text() == "Проверить снова");
            }
        }
        for (const char* item : {"Скопировать|Ctrl+C", "Сохранить отчёт…|Ctrl+Shift+R",
                                 "Следующая находка|F8", "Предыдущая находка|Shift+F8"}) {
            QVERIFY2(items.contains(QString::fromUtf8(item)), item);
        }
        QCOMPARE(items.first(), QStringLiteral("Скопировать|Ctrl+C"));
        // The hint of the table is as it was.
        QCOMPARE(table()->statusTip(),
                 QStringLiteral("Двойной клик - выделение текста ячейки в исходном тексте"));

        // After a reset the new table has the same menu.
        const qsizetype size = table()->popupMenu()->actions().size();
        form_->Button3Click();
        QCOMPARE(table()->popupMenu()->actions().size(), size);
    }

    void saveReportWritesTheChosenType_data() {
        QTest::addColumn<int>("filter");  // index into the dialog's filters
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("html") << 0 << "report"
                              << "report.html" << QByteArray("<!DOCTYPE html>");
        QTest::newRow("csv") << 1 << "report.csv"
                             << "report.csv"
                             << QByteArray(
                                    "\xEF\xBB\xBF"
                                    "Файл;Строка;Столбец;Вид");
        QTest::newRow("xlsx, name typed with another suffix")
            << 2 << "report.html"
            << "report.html.xlsx" << QByteArray("PK\x03\x04");
        QTest::newRow("pdf") << 3 << "report"
                             << "report.pdf" << QByteArray("%PDF-");
    }
    void saveReportWritesTheChosenType() {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        openAndCheck();
        form_->reportCommands()->saveReportAction()->trigger();  // cancelled: nothing happens
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(dialogFilters_.size(), 4);

        dialogFilter_ = dialogFilters_.at(filter);
        dialogAnswer_ = dir_->filePath(typed);
        QTest::keyClick(table(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QLatin1Char('\n'))));
        QFile file(dir_->filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.startsWith(start), content.left(20).constData());
        QVERIFY(content.size() > 200);
        // Nothing but the report (and the settings) is left in the folder.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList(written));
    }

    // "Дата проверки" is when the check ran, not when its report is saved.
    void reportIsDatedByTheCheck() {
        openAndCheck();
        form_->reportCommands()->setCheck(
            std::make_shared<const tavrik::CheckResult>(tavrik::runCheck(kText.toStdString(), {})),
            {}, false, {}, QDateTime(QDate(2003, 2, 1), QTime(4, 5)));
        dialogAnswer_ = dir_->filePath(QStringLiteral("dated.html"));
        form_->reportCommands()->saveReport();
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(QLatin1Char('\n'))));
        QFile file(dialogAnswer_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll())
                    .contains(QStringLiteral("Дата проверки: 01.02.2003 04:05")));
    }

    void failedSaveIsShownAndLeavesNoFile() {
        openAndCheck();
        dialogAnswer_ = dir_->filePath(QStringLiteral("missing/report.html"));
        form_->reportCommands()->saveReport();
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_.first().contains(QStringLiteral("report.html")),
                 qPrintable(boxes_.first()));
        QVERIFY(!QFile::exists(dialogAnswer_));
    }
};

QTEST_MAIN(ReportCommandsTest)
#include "ReportCommandsTest.moc"
