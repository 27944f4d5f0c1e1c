// The PDF report read back by poppler's tools, a reader independent of the
// writer: its text (pdftotext), its pages (pdfinfo) and its colours
// (pdftoppm's image).
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "PdfReport.h"
#include "ReportWords.h"
#include "tavrik/engine.h"

namespace {

// A backward interval (red), a long one (lime), a double space, a missing
// end mark, an unpaired «, and a transcript "<script>".
const std::string kFixture =
    "00:00:10 Шла  Саша «к <script>alert(1)</script>\r\n"
    "00:00:05 Назад конец\r\n"
    "00:02:20 Дальше.\r\n";

struct Run {
    int exitCode = -1;
    QByteArray out;
};

Run run(const char* program, const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromUtf8(program), arguments);
    Run result;
    if (process.waitForFinished(120000)) {
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
    }
    return result;
}

// The text of the PDF as laid out (a table row's first lines side by side),
// or with `raw` in the order it is drawn (a cell's lines one after another),
// as one string with its white space folded to single spaces.
QString pdfText(const QString& path, bool raw = false) {
    const Run text =
        run(TAVRIK_PDFTOTEXT,
            {raw ? QStringLiteral("-raw") : QStringLiteral("-layout"), QStringLiteral("-enc"),
             QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (text.exitCode != 0) {
        return {};
    }
    return QString::fromUtf8(text.out).simplified();
}

int pageCount(const QString& path) {
    const Run info = run(TAVRIK_PDFINFO, {path});
    const auto match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.out));
    return info.exitCode == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The first page, rendered at 40 dpi.
QImage firstPage(const QString& path, const QString& prefix) {
    const Run render =
        run(TAVRIK_PDFTOPPM,
            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-singlefile"), QStringLiteral("-png"), path, prefix});
    return render.exitCode == 0 ? QImage(prefix + QStringLiteral(".png")) : QImage();
}

bool hasColour(const QImage& image, std::uint32_t rgb) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == rgb) {
                return true;
            }
        }
    }
    return false;
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The report of `reports` written to `path`; the reason it failed otherwise.
QString save(const QString& path, const std::vector<tavrik::reports::FileReport>& reports) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    tavrik::reports::PdfReport pdf(file);
    for (const auto& report : reports) {
        pdf.add(report);
    }
    return qs(pdf.close());
}

tavrik::reports::FileReport reportOf(const tavrik::CheckResult& result) {
    tavrik::reports::FileReport report{"Текст в окне <Tavrik>", result};
    report.date = "17.12.2026 10:00";
    return report;
}

}  // namespace

class PdfReportTest : public QObject {
    Q_OBJECT

  private slots:
    void holdsTheReportsContentAsText() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        const tavrik::CheckResult result = tavrik::runCheck(kFixture, {});
        QCOMPARE(save(path, {reportOf(result)}), QString());
        const QString text = pdfText(path);
        QVERIFY2(!text.isEmpty(), "pdftotext reads the file");
        // The name, options and date; the summary's captions and figures.
        for (const char* expected :
             {"Текст в окне <Tavrik>", "Разделитель: двоеточие", "Дата проверки: 17.12.2026 10:00",
              "Сводка", "Ошибочных тайм-кодов:", "Находки", "Строка Столбец Вид Находка"}) {
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        }
        // The findings' kinds in Russian (a cell's lines in the order drawn).
        const QString drawn = pdfText(path, true);
        for (const char* expected : {"Ошибочный тайм-код", "Лишний двойной пробел",
                                     "Длинный интервал", "Непарная открывающая кавычка"}) {
            QVERIFY2(drawn.contains(QString::fromUtf8(expected)), expected);
        }
        QVERIFY(!drawn.contains(QStringLiteral("double-space")));
        // Each finding: its line and column, and the text around it, the
        // transcript's markup as text.
        const auto findings = result.findings();
        QVERIFY(findings.size() >= 4);
        for (const auto& finding : findings) {
            const QString place =
                QString::number(finding.line) + QLatin1Char(' ') + QString::number(finding.column);
            QVERIFY2(text.contains(place), qPrintable(place));
        }
        QVERIFY(text.contains(QStringLiteral("<script>alert(1)</script>")));
        QVERIFY(text.contains(QStringLiteral("00:00:10 00:00:05 10 5 -5")));
        QCOMPARE(pageCount(path), 1);
        // The fonts go in as the subsets the page uses, compressed.
        const qint64 size = QFileInfo(path).size();
        QVERIFY2(size <= 60 * 1024, qPrintable(QString::number(size)));

        // The backward row's red and the long row's lime cells, the summary's
        // green and red, the mark's yellow.
        const QImage page = firstPage(path, dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        for (const std::uint32_t colour :
             {tavrik::reports::words::kRed, tavrik::reports::words::kLime,
              tavrik::reports::words::kMarkBackground}) {
            QVERIFY2(hasColour(page, colour), qPrintable(QString::number(colour, 16)));
        }
    }

    // Many rows go on many pages, each with the table's head; each file of a
    // run starts a page of its own.
    void pagesTheTableAndTheFiles() {
        std::string transcript;
        for (int i = 0; i < 300; ++i) {
            const int seconds = (i % 2 == 0) ? 100 + i : i;  // every other one backward
            transcript += "00:" + std::to_string(seconds / 60 / 10) +
                          std::to_string(seconds / 60 % 10) + ":" +
                          std::to_string(seconds % 60 / 10) + std::to_string(seconds % 10) +
                          " строка " + std::to_string(i) + ".\r\n";
        }
        const tavrik::CheckResult result = tavrik::runCheck(transcript, {});
        const tavrik::CheckResult clean = tavrik::runCheck("00:00:01 Да.\r\n00:00:02 Нет.", {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QCOMPARE(save(path, {reportOf(result)}), QString());
        const int pages = pageCount(path);
        QVERIFY2(pages > 2, qPrintable(QString::number(pages)));
        const QString text = pdfText(path);
        QCOMPARE(text.count(QStringLiteral("Строка Столбец Вид Находка")), pages);
        // The last finding is there too.
        const auto findings = result.findings();
        const QString last = QString::number(findings.back().line) + QLatin1Char(' ') +
                             QString::number(findings.back().column);
        QVERIFY(text.contains(last));

        const QString two = dir.filePath(QStringLiteral("two.pdf"));
        QCOMPARE(save(two, {reportOf(result), reportOf(clean)}), QString());
        QCOMPARE(pageCount(two), pages + 1);
        QVERIFY(pdfText(two).contains(qs(tavrik::reports::words::kNothingFound)));
    }

    // A device that takes no bytes: the report says so instead of success.
    void aFailedWriteIsReported() {
        QBuffer closed;  // never opened
        tavrik::reports::PdfReport pdf(closed);
        pdf.add(reportOf(tavrik::runCheck(kFixture, {})));
        QVERIFY(!pdf.close().empty());
    }

    // A device open for writing that refuses what it is given (a full disk):
    // the document's bytes are handed on in pieces, and the refusal of any
    // piece, the last one included, is the report's failure.
    void aRefusedWriteIsReported() {
        class Full final : public QIODevice {
          protected:
            qint64 readData(char* /*data*/, qint64 /*size*/) override { return -1; }
            qint64 writeData(const char* /*data*/, qint64 /*size*/) override {
                setErrorString(QStringLiteral("No space left on device"));
                return -1;
            }
        } full;
        QVERIFY(full.open(QIODevice::WriteOnly));
        tavrik::reports::PdfReport pdf(full);
        pdf.add(reportOf(tavrik::runCheck(kFixture, {})));
        QCOMPARE(qs(pdf.close()), QStringLiteral("No space left on device"));
    }
};

QTEST_MAIN(PdfReportTest)
#include "PdfReportTest.moc"
