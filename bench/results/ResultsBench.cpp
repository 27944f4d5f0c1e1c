// Speed of the results presentation: filling the table with 100 000 rows and
// painting it, and a navigation into a 10 MB editor text whose searched text
// occurs on every line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EditorText.h"
#include "ResultsTable.h"
#include "tavrik/engine.h"

namespace {

std::shared_ptr<const tavrik::CheckResult> intervalRows(std::size_t rows) {
    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (std::size_t i = 0; i <= rows; ++i) {
        // Every seventh interval goes backwards, every fifth is long.
        const int value = static_cast<int>(i * 30 + (i % 7 == 0 ? 0 : 40) + (i % 5 == 0 ? 90 : 0));
        const int h = value / 3600 % 24;
        const int m = value / 60 % 60;
        const int s = value % 60;
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
        entries.emplace_back(text, value);
    }
    return std::make_shared<const tavrik::CheckResult>(
        tavrik::CheckResult::fromRows(std::move(entries)));
}

void BM_FillTable100k(benchmark::State& state) {
    const auto result = intervalRows(100'000);
    tavrik::ui::ResultsTable table;
    table.resize(225, 270);
    table.show();
    QCoreApplication::processEvents();
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A fresh fill, painted at the top and again scrolled to the last row.
        table.setResult(result, true);
        table.narrowValueColumns();
        table.viewport()->render(&image);
        table.scrollToBottom();
        table.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The painted rows must include coloured ones, or nothing was painted.
    bool coloured = false;
    for (int y = 0; y < image.height() && !coloured; ++y) {
        for (int x = 0; x < image.width() && !coloured; ++x) {
            const QColor colour = image.pixelColor(x, y);
            coloured = colour == QColor(Qt::red) || colour == QColor(Qt::green);
        }
    }
    if (!coloured) {
        state.SkipWithError("no coloured row was painted");
    }
    state.counters["rows"] = static_cast<double>(table.model()->rowCount());
}
BENCHMARK(BM_FillTable100k)->Unit(benchmark::kMillisecond);

QString transcript(std::size_t bytes) {
    QString text;
    std::size_t size = 0;
    for (int line = 0; size < bytes; ++line) {
        const QString row = QStringLiteral(
                                "%1:%2:%3 Редактор читает строку %4 и ставит «кавычки» (скобки) "
                                "на место.\n")
                                .arg(line / 3600 % 24, 2, 10, QLatin1Char('0'))
                                .arg(line / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(line % 60, 2, 10, QLatin1Char('0'))
                                .arg(line);
        size += static_cast<std::size_t>(row.toUtf8().size());
        text += row;
    }
    return text;
}

void navigate(benchmark::State& state, QPlainTextEdit::LineWrapMode wrap) {
    static const QString text = transcript(10u << 20);
    QPlainTextEdit editor;
    editor.setLineWrapMode(wrap);
    editor.resize(800, 600);
    editor.setPlainText(text);
    editor.show();
    // The searched text occurs on every line: first on line 0, last on the last one.
    const QString needle = QStringLiteral("«кавычки» (скобки)");
    QCoreApplication::processEvents();
    tavrik::ui::navigateToText(editor, needle);  // the first one lays the text out
    for (auto _ : state) {
        tavrik::ui::navigateToText(editor, needle);
        benchmark::DoNotOptimize(editor.textCursor().position());
    }
    state.counters["chars"] = static_cast<double>(text.size());
}

// The first navigation into a text that no navigation has coloured yet: the
// whole text takes an explicit black, and the editor lays it all out again.
void BM_FirstNavigation10MB(benchmark::State& state) {
    static const QString text = transcript(10u << 20);
    const QString needle = QStringLiteral("«кавычки» (скобки)");
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<QPlainTextEdit>();
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor->resize(800, 600);
        editor->setPlainText(text);
        editor->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        tavrik::ui::navigateToText(*editor, needle);
        benchmark::DoNotOptimize(editor->textCursor().position());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstNavigation10MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Navigate10MB_NoWrap(benchmark::State& state) {
    navigate(state, QPlainTextEdit::NoWrap);
}
BENCHMARK(BM_Navigate10MB_NoWrap)->Unit(benchmark::kMillisecond);

void BM_Navigate10MB_Wrap(benchmark::State& state) {
    navigate(state, QPlainTextEdit::WidgetWidth);
}
BENCHMARK(BM_Navigate10MB_Wrap)->Unit(benchmark::kMillisecond);

void BM_EditorCheckText10MB(benchmark::State& state) {
    QTextDocument document;
    document.setPlainText(transcript(10u << 20));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrik::ui::editorCheckText(document));
    }
}
BENCHMARK(BM_EditorCheckText10MB)->Unit(benchmark::kMillisecond);

}  // namespace
