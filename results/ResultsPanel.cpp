/*
 * Builds the panel's labels and lines once from two layout tables, and afterwards changes only the
 * labels' text and colour. showSummary writes a check's rows and keeps each row's red flag in
 * red_, from which setStale brings the colours back after greying. The results table, by contrast,
 * is replaced whole by rebuildTable, and placeTable fits it to the panel again on each resize.
 * Labels, lines and table are children of the panel, which destroys them with itself.
 */
#include "ResultsPanel.h"

#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

#include "Colours.h"
#include "ResultsTable.h"

namespace tavrik::ui {

namespace {

// The table ends above the first caption at y 278; a greater height has to move the rows and
// bevels below too.
constexpr int kTableHeight = 270;
constexpr int kBevelWidth = 200;
constexpr int kBevelHeight = 2;

// One summary row: object names, top-left corners in panel coordinates, and the UTF-8 status tip
// that only the caption gets.
struct SummaryRowLayout {
    const char* captionName;
    const char* numberName;
    QPoint captionAt;
    QPoint numberAt;
    const char* hint;
};

// In the order of tavrik::SummaryRowIndex.
const SummaryRowLayout kRows[kSummaryRowCount] = {
    {"LblTime", "LblTime1", {2, 278}, {186, 278}, "Тайм-коды, которые содержат ошибку"},
    {"LblTimeover", "LblTimeover1", {2, 298}, {186, 311}, "Временные интервалы указанной длины"},
    {"Lblprobelfin",
     "Lblprobelfin1",
     {2, 330},
     {186, 344},
     "Пробелы, которые присутствуют перед \"энтерами\""},
    {"Lbldoubleprobel", "Lbldoubleprobel1", {2, 364}, {186, 362}, "Двойные пробелы"},
    {"Lblkav", "Lblkav1", {2, 382}, {186, 396}, "Непарные кавычки"},
    {"Lblskob", "Lblskob1", {2, 414}, {186, 428}, "Непарные скобки"},
    {"bezznak", "bezznak1", {2, 446}, {186, 460}, "Абзацы не заканчивающиеся на положенные знаки"},
};

struct BevelLayout {
    const char* name;
    int top;
};

// Each line lies 3 px above the highest label of the row below it, such as 359 over the number at
// 362, so rows and lines have to move together.
const BevelLayout kBevels[] = {
    {"bv1", 295},    {"Bevel1", 327}, {"Bevel2", 359},
    {"Bevel3", 379}, {"Bevel4", 411}, {"Bevel5", 443},
};

// A caption as a label shows it: each CR LF a line break.
QString labelText(std::string_view caption) {
    // A string_view need not end in a null character, so its length is passed along.
    QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QLabel* makeLabel(QWidget* parent, const char* name, QPoint at, const QString& text,
                  const QString& hint) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Keeps Qt from guessing the format and reading a text with tags in it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (!hint.isEmpty()) {
        label->setStatusTip(hint);
    }
    label->move(at);
    // No layout manages the labels, so each has to be sized to its text here and again after a
    // text change.
    label->adjustSize();
    return label;
}

void setLabel(QLabel* label, const QString& text, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setText(text);
    label->adjustSize();
}

}  // namespace

ResultsPanel::ResultsPanel(QWidget* parent) : QFrame(parent) {
    qRegisterMetaType<ResultsTable*>();  // tableRebuilt can be queued and spied on
    setObjectName(QStringLiteral("Panel2"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    resize(kWidth, height());

    for (std::size_t i = 0; i < kSummaryRowCount; ++i) {
        const SummaryRowLayout& row = kRows[i];
        const QString hint = QString::fromUtf8(row.hint);
        captions_[i] =
            makeLabel(this, row.captionName, row.captionAt, labelText(startCaption(i)), hint);
        numbers_[i] = makeLabel(this, row.numberName, row.numberAt, QString(), QString());
    }
    for (const BevelLayout& bevel : kBevels) {
        auto* line = new QFrame(this);
        line->setObjectName(QString::fromLatin1(bevel.name));
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        line->setLineWidth(1);
        line->setGeometry(2, bevel.top, kBevelWidth, kBevelHeight);
    }
    // Runs before anyone can connect to tableRebuilt, so the creator has to fetch this first table
    // through table().
    rebuildTable();
}

// The old table is deleted at once, not when control returns to the event loop: pointers from
// table() end here, and the call must not come from inside one of that table's own handlers.
ResultsTable* ResultsPanel::rebuildTable() {
    delete table_;
    table_ = new ResultsTable(this);
    // An explicit hide keeps the table hidden when the panel itself is shown; it appears only once
    // someone shows it.
    table_->hide();
    placeTable();
    emit tableRebuilt(table_);
    return table_;
}

void ResultsPanel::placeTable() {
    if (table_) {
        // The contents exclude the 1 px frame: a panel 225 wide gives a table 223 wide, starting
        // at 1, 1.
        const QRect inside = contentsRect();
        table_->setGeometry(inside.left(), inside.top(), inside.width(), kTableHeight);
    }
}

void ResultsPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeTable();
}

void ResultsPanel::showSummary(const CheckResult& result) {
    // Cleared here because every label is recoloured below; left set, the next setStale(true)
    // would return early and the labels would stay coloured.
    stale_ = false;
    const auto rows = summarize(result);
    for (std::size_t i = 0; i < kSummaryRowCount; ++i) {
        const SummaryRow& row = rows[i];
        red_[i] = row.red;
        const QColor& colour = row.red ? kRed : kGreen;
        setLabel(captions_[i], labelText(row.caption), colour);
        setLabel(numbers_[i], QString::fromStdString(row.number), colour);
    }
}

void ResultsPanel::setStale(bool stale) {
    // Repeated calls with the same state, as after several edits in a row, touch no label.
    if (stale == stale_) {
        return;
    }
    stale_ = stale;
    for (std::size_t i = 0; i < kSummaryRowCount; ++i) {
        // Grey wins over both colours, and red_ is left alone, so setStale(false) can restore what
        // the last check showed.
        const QColor& colour = stale ? kStale : red_[i] ? kRed : kGreen;
        for (QLabel* label : {captions_[i], numbers_[i]}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colour);
            label->setPalette(palette);
        }
    }
}

}  // namespace tavrik::ui
