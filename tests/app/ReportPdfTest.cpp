// The PDF report as the window saves it, read back by poppler's tools: its
// text (pdftotext), its pages (pdfinfo) and its colours (pdftoppm's image).
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "AppFont.h"
#include "ReportFile.h"
#include "tavrik/engine.h"

using tavrik::app::ReportFileType;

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
// as one string with its white space folded to single spaces.
QString pdfText(const QString& path) {
    const Run text = run(TAVRIK_PDFTOTEXT, {QStringLiteral("-layout"), QStringLiteral("-enc"),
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

// The first page, rendered at `dpi`.
QImage firstPage(const QString& path, const QString& prefix) {
    const Run render =
        run(TAVRIK_PDFTOPPM,
            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-singlefile"), QStringLiteral("-png"), path, prefix});
    return render.exitCode == 0 ? QImage(prefix + QStringLiteral(".png")) : QImage();
}

bool hasColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

void save(const QString& path, const tavrik::CheckResult& result) {
    tavrik::reports::FileReport report{"Текст в окне <Tavrik>", result, 60};
    report.date = "17.12.2026 10:00";
    tavrik::app::writeReportFile(path, ReportFileType::Pdf, report);
}

}  // namespace

class ReportPdfTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { tavrik::app::installApplicationFont(); }

    void holdsTheReportsContent() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        const tavrik::CheckResult result = tavrik::runCheck(kFixture, {});
        save(path, result);
        const QString text = pdfText(path);
        QVERIFY2(!text.isEmpty(), "pdftotext reads the file");
        // The name, options and date; the summary's captions and figures.
        for (const char* expected :
             {"Текст в окне <Tavrik>", "Разделитель: двоеточие", "Дата проверки: 17.12.2026 10:00",
              "Сводка", "Ошибочных тайм-кодов:", "Находки", "Строка", "Столбец", "Текст"}) {
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        }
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

        // The backward row's red and the long row's lime cells, the summary's
        // red, the mark's yellow.
        const QImage page = firstPage(path, dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        QVERIFY(hasColour(page, qRgb(0xFF, 0, 0)));
        QVERIFY(hasColour(page, qRgb(0, 0xFF, 0)));
        QVERIFY(hasColour(page, qRgb(0xFF, 0xFF, 0)));
    }

    // Many rows go on many pages, each with the table's head.
    void pagesTheTable() {
        std::string transcript;
        for (int i = 0; i < 300; ++i) {
            const int seconds = (i % 2 == 0) ? 100 + i : i;  // every other one backward
            transcript += "00:" + std::to_string(seconds / 60 / 10) +
                          std::to_string(seconds / 60 % 10) + ":" +
                          std::to_string(seconds % 60 / 10) + std::to_string(seconds % 10) +
                          " строка " + std::to_string(i) + ".\r\n";
        }
        const tavrik::CheckResult result = tavrik::runCheck(transcript, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        save(path, result);
        const int pages = pageCount(path);
        QVERIFY2(pages > 2, qPrintable(QString::number(pages)));
        const QString text = pdfText(path);
        QCOMPARE(text.count(QStringLiteral("Строка Столбец Находка")), pages);
        // The last finding is there too.
        const auto findings = result.findings();
        const QString last = QString::number(findings.back().line) + QLatin1Char(' ') +
                             QString::number(findings.back().column);
        QVERIFY(text.contains(last));
    }
};

QTEST_MAIN(ReportPdfTest)
#include "ReportPdfTest.moc"
