// The summary panel: its layout, the captions, numbers and colours a check
// writes, and the rebuilt results table.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ResultFixtures.h"
#include "ResultsModel.h"
#include "ResultsPanel.h"
#include "ResultsTable.h"

using tavrik::CheckResult;
using tavrik::RowKind;
using tavrik::ui::ResultsPanel;
using tavrik::ui::ResultsTable;

namespace {

// verifyShows compares label colours with these for exact equality, so even a slightly different
// shade of green or red in the panel fails the tests.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// Reads the palette role a QLabel draws its text with, so the colour can be checked without
// showing or rendering the panel.
QColor colourOf(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// A caption as a label shows it.
QString shown(std::string_view caption) {
    // The length is passed because a string_view need not end in a null character. A caption
    // "a\r\nb" comes back as "a\nb".
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The panel shows the engine's summary of the check: every caption, number
// and colour, each label at its own size. (The summary's texts themselves
// are the engine's to test.)
void verifyShows(const ResultsPanel& panel, const CheckResult& result) {
    // The expected rows are computed from the same result the panel was given, so a change of
    // wording in the engine needs no change here. A failing QCOMPARE returns from this helper
    // only; the calling test goes on.
    const auto rows = tavrik::summarize(result);
    for (std::size_t i = 0; i < tavrik::kSummaryRowCount; ++i) {
        const QLabel* caption = panel.captionLabel(i);
        const QLabel* number = panel.numberLabel(i);
        QCOMPARE(caption->text(), shown(rows[i].caption));
        QCOMPARE(number->text(), QString::fromStdString(rows[i].number));
        const QColor colour = rows[i].red ? kRed : kGreen;
        QCOMPARE(colourOf(caption), colour);
        QCOMPARE(colourOf(number), colour);
        // The caption's length can change with each check. A label that kept the size of its
        // previous text would differ from its size hint here.
        QCOMPARE(caption->size(), caption->sizeHint());
        QCOMPARE(number->size(), number->sizeHint());
    }
}

// A completed check with `long` intervals over 60 s and `backward` ones.
CheckResult checkWith(int backward, int longIntervals, tavrik::ScanCounts scan) {
    // checkWith(2, 4, scan) builds the differences -1, -1, 100, 100, 100, 100, 1, which makes
    // seven interval rows.
    std::vector<int> differences;
    for (int i = 0; i < backward; ++i) {
        differences.push_back(-1);
    }
    for (int i = 0; i < longIntervals; ++i) {
        differences.push_back(100);
    }
    // Keeps one ordinary interval in the result even when both counts are 0, and it is neither
    // backward nor over 60 s.
    differences.push_back(1);
    // Copies the result out of the shared pointer, so a caller can still change it, for instance
    // its threshold.
    CheckResult result = *tavrik::test::makeDifferences(differences);
    // makeResult counts backward intervals only, so the long count and the scan counts must be
    // filled in by hand to agree with the differences.
    result.longCount = longIntervals;
    result.scan = scan;
    return result;
}

}  // namespace

// Each test builds its own panel, so no state passes between them. Most feed it a hand-made result
// and let verifyShows compare the labels with the engine's summary; the last one runs a real check
// on a short text.
class ResultsPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void layoutAtStart() {
        ResultsPanel panel;
        panel.resize(225, 500);
        QCOMPARE(panel.objectName(), QStringLiteral("Panel2"));
        QCOMPARE(panel.width(), 225);
        QCOMPARE(panel.frameShape(), QFrame::Panel);
        QCOMPARE(panel.frameShadow(), QFrame::Raised);
        QCOMPARE(panel.lineWidth(), 1);

        // Caption labels show the engine's start captions.
        struct Place {
            const char* name;
            QPoint at;
            int row;  // the summary row of a caption label; -1 for a number label
            // Null for the number labels; it is read only when row is 0 or more.
            const char* hint;
        };
        // Number labels have no fixed offset from their captions: LblTimeover1 sits 13 pixels
        // below its caption's top, Lbldoubleprobel1 2 pixels above. Each position is therefore
        // listed on its own.
        const Place places[] = {
            {"LblTime", {2, 278}, 0, "Тайм-коды, которые содержат ошибку"},
            {"LblTime1", {186, 278}, -1, nullptr},
            {"LblTimeover", {2, 298}, 1, "Временные интервалы указанной длины"},
            {"LblTimeover1", {186, 311}, -1, nullptr},
            {"Lblprobelfin", {2, 330}, 2, "Пробелы, которые присутствуют перед \"энтерами\""},
            {"Lblprobelfin1", {186, 344}, -1, nullptr},
            {"Lbldoubleprobel", {2, 364}, 3, "Двойные пробелы"},
            {"Lbldoubleprobel1", {186, 362}, -1, nullptr},
            {"Lblkav", {2, 382}, 4, "Непарные кавычки"},
            {"Lblkav1", {186, 396}, -1, nullptr},
            {"Lblskob", {2, 414}, 5, "Непарные скобки"},
            {"Lblskob1", {186, 428}, -1, nullptr},
            {"bezznak", {2, 446}, 6, "Абзацы не заканчивающиеся на положенные знаки"},
            {"bezznak1", {186, 460}, -1, nullptr},
        };
        for (const Place& place : places) {
            const auto* label = panel.findChild<QLabel*>(QString::fromLatin1(place.name));
            // Stops before a null label is used and prints the name that was not found.
            QVERIFY2(label, place.name);
            QCOMPARE(label->pos(), place.at);
            QVERIFY(label->toolTip().isEmpty());
            if (place.row >= 0) {
                // Ties the object name to the summary row, so that finding a label by name and by
                // index gives the same widget.
                QCOMPARE(label, panel.captionLabel(static_cast<std::size_t>(place.row)));
                QCOMPARE(label->text(),
                         shown(tavrik::startCaption(static_cast<std::size_t>(place.row))));
                QCOMPARE(label->statusTip(), QString::fromUtf8(place.hint));
                QCOMPARE(label->size(), label->sizeHint());
            }
        }
        // The named row constants must agree with the plain row numbers in the table above, where
        // Lblskob is row 5 and bezznak row 6.
        QCOMPARE(panel.captionLabel(tavrik::kSummaryBrackets)->objectName(),
                 QStringLiteral("Lblskob"));
        QCOMPARE(panel.numberLabel(tavrik::kSummaryNoEndMark)->objectName(),
                 QStringLiteral("bezznak1"));

        // Each top lies between two label groups: bv1 at 295 separates the captions at 278 and
        // 298.
        const std::pair<const char*, int> bevels[] = {{"bv1", 295},    {"Bevel1", 327},
                                                      {"Bevel2", 359}, {"Bevel3", 379},
                                                      {"Bevel4", 411}, {"Bevel5", 443}};
        for (const auto& [name, top] : bevels) {
            const auto* bevel = panel.findChild<QFrame*>(QString::fromLatin1(name));
            QVERIFY2(bevel, name);
            QCOMPARE(bevel->geometry(), QRect(2, top, 200, 2));
            QCOMPARE(bevel->frameShape(), QFrame::HLine);
            QCOMPARE(bevel->frameShadow(), QFrame::Sunken);
        }

        ResultsTable* table = panel.table();
        QVERIFY(table);
        QCOMPARE(table->parentWidget(), &panel);
        // The table leaves one pixel at the left, top and right of the panel: 225 - 2 = 223.
        QCOMPARE(table->geometry(), QRect(1, 1, 223, 270));
        // isHidden reads the table's own state. The panel is never shown here, so a check of
        // isVisible would prove nothing.
        QVERIFY(table->isHidden());
    }

    void rebuildTableReplacesTheOldOne() {
        ResultsPanel panel;
        panel.resize(300, 500);
        QSignalSpy spy(&panel, &ResultsPanel::tableRebuilt);
        // A QPointer turns null when its object is destroyed. No event loop runs before the check
        // below, so the old table has to be gone by the time rebuildTable returns.
        QPointer<ResultsTable> old = panel.table();
        // Gives the old table rows, narrowed columns and visibility, none of which the new table
        // may take over.
        old->setResult(tavrik::test::makeDifferences({-3, 5}), true);
        old->narrowValueColumns();
        old->show();
        ResultsTable* fresh = panel.rebuildTable();
        QVERIFY(old.isNull());
        QCOMPARE(panel.table(), fresh);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<ResultsTable*>(), fresh);
        QCOMPARE(panel.findChildren<ResultsTable*>(), QList<ResultsTable*>{fresh});
        QCOMPARE(fresh->objectName(), QStringLiteral("StringGrid1"));
        QVERIFY(fresh->isHidden());
        QCOMPARE(fresh->model()->rowCount(), 1);
        QCOMPARE(fresh->columnWidth(2), 64);
        // The width follows the panel's present size: 300 - 2 = 298.
        QCOMPARE(fresh->geometry(), QRect(1, 1, 298, 270));
    }

    void jumpRightAfterTheSwitchToResultsMode() {
        // The window shows the hidden panel and table and jumps at once,
        // before any layout has run: the row still ends at the top.
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* panel = new ResultsPanel;
        layout->addWidget(new QWidget, 1);
        layout->addWidget(panel);
        panel->setFixedWidth(225);
        // Hidden before the window is shown, so the first layout passes without the panel.
        panel->hide();
        window.resize(700, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Row 40 is the only backward interval, with enough rows after it to let it scroll to the
        // top.
        std::vector<int> differences(80, 5);
        differences[40] = -3;
        ResultsTable* table = panel->table();
        table->setResult(tavrik::test::makeDifferences(differences), true);
        panel->show();
        table->show();
        table->setFocus();
        table->narrowValueColumns();
        QVERIFY(table->jumpToFirstBackward());
        // Checked without waiting: the scroll bar counts rows and must already stand at 40. The
        // rows' positions may need the event loop, hence the retrying check that follows.
        QCOMPARE(table->verticalScrollBar()->value(), 40);
        QTRY_COMPARE(table->rowAt(0), 40);
        QCOMPARE(table->currentIndex(), table->model()->index(40, 1));
    }

    void nothingFound() {
        ResultsPanel panel;
        const CheckResult result = checkWith(0, 0, {});
        panel.showSummary(result);
        verifyShows(panel, result);
    }

    void everythingFound() {
        ResultsPanel panel;
        tavrik::ScanCounts scan;
        scan.spaceBeforeBreak = 2;
        scan.doubleSpace = 5;
        // Quotes have a surplus of closing marks and brackets a surplus of opening ones, so both
        // directions of imbalance are covered.
        scan.noEndMark = 7;
        scan.openQuote = 1;
        scan.closeQuote = 3;
        scan.openBracket = 3;
        scan.closeBracket = 1;
        const CheckResult result = checkWith(2, 4, scan);
        panel.showSummary(result);
        verifyShows(panel, result);
        // verifyShows only follows the summary; this loop states outright that each caption is red
        // when every kind of finding is present.
        for (std::size_t row = 0; row < tavrik::kSummaryRowCount; ++row) {
            QCOMPARE(colourOf(panel.captionLabel(row)), kRed);
        }
    }

    void secondCheckWritesEveryCaptionAfresh() {
        ResultsPanel panel;
        tavrik::ScanCounts unbalanced;
        unbalanced.openQuote = 4;
        unbalanced.closeBracket = 2;
        CheckResult first = checkWith(0, 3, unbalanced);
        first.options.threshold = 21;
        panel.showSummary(first);
        verifyShows(panel, first);

        CheckResult second = checkWith(0, 0, {});
        second.options.threshold = 30;
        panel.showSummary(second);
        verifyShows(panel, second);
        // With no long intervals the start caption returns, although the threshold is now 30.
        // Nothing of the first check's caption may remain.
        QCOMPARE(panel.captionLabel(tavrik::kSummaryLong)->text(),
                 shown(tavrik::startCaption(tavrik::kSummaryLong)));
    }

    void checkedTextWithSurplusOpeningBracketsAndClosingQuotes() {
        // The quote rows enter the table before the bracket rows here.
        const std::string text =
            "00:00:01 Текст (один (два.\r\n00:00:05 «Цитата» конец».\r\n00:00:09 Ещё » тут.\r\n";
        tavrik::CheckOptions options;
        auto result = std::make_shared<const CheckResult>(tavrik::runCheck(text, options));
        QVERIFY(result->completed());

        ResultsPanel panel;
        ResultsTable* table = panel.table();
        table->setResult(result, true);
        panel.showSummary(*result);

        QList<RowKind> kinds;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            kinds.append(static_cast<RowKind>(
                table->model()->index(row, 0).data(tavrik::ui::ResultsModel::RowKindRole).toInt()));
        }
        // Three timecodes make two intervals, and each paragraph ends in a full stop, so there is
        // no row for a missing end mark.
        QCOMPARE(kinds.count(RowKind::Interval), 2);
        QCOMPARE(kinds.count(RowKind::NoEndMark), 0);
        QVERIFY(kinds.count(RowKind::Quote) > 0);
        QVERIFY(kinds.count(RowKind::Bracket) > 0);
        // Rows 0 and 1 are the intervals, so the first quote row follows them directly.
        QCOMPARE(kinds.indexOf(RowKind::Quote), 2);
        QVERIFY(kinds.lastIndexOf(RowKind::Quote) < kinds.indexOf(RowKind::Bracket));
        QCOMPARE(table->model()->index(kinds.indexOf(RowKind::Quote), 1).data().toString(),
                 QStringLiteral("Кавычка"));
        QCOMPARE(table->model()->index(kinds.indexOf(RowKind::Bracket), 1).data().toString(),
                 QStringLiteral("Скобка"));

        verifyShows(panel, *result);
        // Three closing quotes against one opening leave 2; two opening brackets against none
        // closing also leave 2.
        QCOMPARE(panel.numberLabel(tavrik::kSummaryQuotes)->text(), QStringLiteral("2"));
        QCOMPARE(panel.numberLabel(tavrik::kSummaryBrackets)->text(), QStringLiteral("2"));
    }
};

// Supplies main() with the QApplication that widgets need.
QTEST_MAIN(ResultsPanelTest)
#include "ResultsPanelTest.moc"
