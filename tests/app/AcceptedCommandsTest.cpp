// "Принять" in the results table: an accepted row is greyed, its decision
// kept beside the document and read back when it is opened again, kept over
// an edit elsewhere and dropped by an edit around it; a new text starts
// with none. No row is added or removed.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "AcceptedCommands.h"
#include "AcceptedFile.h"
#include "AppFont.h"
#include "DocumentCommands.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ResultsModel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "WindowFixture.h"

using tavrik::ui::ResultsModel;

namespace {

// Paragraph 2 ends in "кричать:" (no end mark), paragraph 3 holds a
// smiley's unpaired ")".
const QByteArray kText =
    "00:00:01 Начало.\r\nОн стал кричать:\r\n00:00:05 Смайлик :) и дальше.\r\n00:00:09 "
    "Конец.\r\n";

}  // namespace

class AcceptedCommandsTest : public QObject, public tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    QStringList boxes_;

    tavrik::ui::ResultsTable* table() const { return form_->resultsTable(); }

    void check() {
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QTRY_VERIFY(form_->inResultsMode());
    }
    void checkAgain() {
        form_->checkAgain();
        QTRY_VERIFY(form_->inResultsMode() && !form_->resultsStale());
    }
    // The row of the given kind's first finding, -1 when none.
    int rowOf(tavrik::RowKind kind) const {
        ResultsModel* model = table()->resultsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(ResultsModel::RowKindRole).toInt() ==
                static_cast<int>(kind)) {
                return row;
            }
        }
        return -1;
    }
    bool accepted(int row) const {
        return table()->resultsModel()->index(row, 0).data(ResultsModel::AcceptedRole).toBool();
    }
    void acceptRow(int row) {
        table()->setCurrentIndex(table()->resultsModel()->index(row, 0));
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key_I, Qt::ControlModifier);
    }
    QString textPath() const { return dir_->filePath(QStringLiteral("text.txt")); }
    tavrik::AcceptedList sidecar() const {
        tavrik::AcceptedList list;
        QString error;
        if (!tavrik::reports::readAcceptedFile(tavrik::reports::acceptedFilePath(textPath()), list,
                                               error)) {
            qWarning("%s", qPrintable(error));
        }
        return list;
    }
    void openText() {
        QFile file(textPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kText);
        file.close();
        QVERIFY(form_->documents()->openFile(textPath()));
    }

  private slots:
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook(
            [this](tavrik::app::BoxKind, const QString& text) { boxes_.append(text); });
        tavrik::app::setSaveQuestionHook(
            [](const QString&) { return tavrik::app::SaveAnswer::No; });
    }
    void cleanupTestCase() {
        tavrik::app::setMessageBoxHook({});
        tavrik::app::setSaveQuestionHook({});
        tavrik::app::setSaveDialogHook({});
    }
    void init() {
        makeFolder();
        boxes_.clear();
        openForm();
    }
    void cleanup() { closeWindow(); }

    void acceptedRowIsKeptBesideTheDocument() {
        openText();
        check();
        const int rows = table()->resultsModel()->rowCount();
        const int noEnd = rowOf(tavrik::RowKind::NoEndMark);
        const int bracket = rowOf(tavrik::RowKind::Bracket);
        QVERIFY(noEnd >= 0 && bracket >= 0);
        QVERIFY(!accepted(noEnd));

        // The menu names the command for the row it would act on.
        table()->setCurrentIndex(table()->resultsModel()->index(noEnd, 0));
        QCOMPARE(table()->acceptAction()->text(), QStringLiteral("Принять"));
        QVERIFY(table()->popupMenu()->actions().contains(table()->acceptAction()));

        acceptRow(noEnd);
        QVERIFY(accepted(noEnd));
        QVERIFY(!accepted(bracket));
        QCOMPARE(table()->resultsModel()->rowCount(), rows);
        QCOMPARE(sidecar().size(), 1U);
        QCOMPARE(sidecar().entries().front().kind, std::string("no-end-mark"));
        QCOMPARE(sidecar().entries().front().line, 2U);

        // Opened again in a new window: the decision is read back.
        form_.reset();
        openForm();
        openText();
        QCOMPARE(form_->acceptedCommands()->list().size(), 1U);
        check();
        QVERIFY(accepted(rowOf(tavrik::RowKind::NoEndMark)));

        // "Вернуть" takes it back, also from the file.
        acceptRow(rowOf(tavrik::RowKind::NoEndMark));
        QVERIFY(!accepted(rowOf(tavrik::RowKind::NoEndMark)));
        QCOMPARE(sidecar().size(), 0U);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(u'\n')));
    }

    // A list file that cannot be read is said so and never written over:
    // what is accepted then stays in the window.
    void unreadableListIsNeverWrittenOver() {
        const QString path = tavrik::reports::acceptedFilePath(textPath());
        const QByteArray broken = "{\"tavrik\": \"accepted\", \"accepted\": [";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        openText();
        QCOMPARE(boxes_.size(), 1);
        check();
        const int noEnd = rowOf(tavrik::RowKind::NoEndMark);
        acceptRow(noEnd);
        QVERIFY(accepted(noEnd));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), broken);
        QCOMPARE(boxes_.size(), 1);
    }

    void editsElsewhereKeepItAndAroundItDropIt() {
        openText();
        check();
        acceptRow(rowOf(tavrik::RowKind::NoEndMark));
        QVERIFY(accepted(rowOf(tavrik::RowKind::NoEndMark)));

        QTextCursor cursor(form_->editor()->document());
        cursor.insertText(QStringLiteral("Вступление перед всем остальным текстом.\n"));
        checkAgain();
        QVERIFY(accepted(rowOf(tavrik::RowKind::NoEndMark)));

        const QString text = form_->editor()->toPlainText();
        const auto at = text.indexOf(QStringLiteral("кричать:"));
        QVERIFY(at > 0);
        cursor.setPosition(static_cast<int>(at));
        cursor.insertText(QStringLiteral("громко "));
        checkAgain();
        QVERIFY(rowOf(tavrik::RowKind::NoEndMark) >= 0);
        QVERIFY(!accepted(rowOf(tavrik::RowKind::NoEndMark)));
    }

    void newTextStartsWithNone() {
        form_->editor()->setPlainText(QString::fromUtf8(kText));
        check();
        acceptRow(rowOf(tavrik::RowKind::Bracket));
        QVERIFY(accepted(rowOf(tavrik::RowKind::Bracket)));
        QCOMPARE(form_->acceptedCommands()->list().size(), 1U);

        // Saved as a file: the list goes beside it.
        tavrik::app::setSaveDialogHook(
            [this](const QString&) { return std::optional(tavrik::app::SaveTarget{textPath()}); });
        QVERIFY(form_->documents()->saveAs());
        QCOMPARE(sidecar().size(), 1U);
        QCOMPARE(form_->acceptedCommands()->list().size(), 1U);

        form_->Button3Click();  // "Заново"
        QCOMPARE(form_->acceptedCommands()->list().size(), 0U);
        form_->editor()->setPlainText(QString::fromUtf8(kText));
        check();
        QVERIFY(!accepted(rowOf(tavrik::RowKind::Bracket)));
    }
};

QTEST_MAIN(AcceptedCommandsTest)
#include "AcceptedCommandsTest.moc"
