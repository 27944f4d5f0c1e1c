/*
 * Keeps the findings accepted for the current text, applies accept and withdraw requests from the
 * results table to them, and mirrors the list to a file beside the document. The table's model is
 * handed the address of the same list, so after each change it is told through acceptedChanged().
 * When a text is saved under a new name, saveBeside() has to run before setDocument(), because the
 * latter clears the list and reloads it from beside the new path.
 */
#include "AcceptedCommands.h"

#include <QFileInfo>

#include "AcceptedFile.h"
#include "MessageBoxes.h"
#include "ResultsModel.h"
#include "ResultsTable.h"
#include "RussianMessages.h"
#include "tavrik/textplace.h"

namespace tavrik::app {

AcceptedCommands::AcceptedCommands(QWidget& window) : QObject(&window), window_(window) {}

void AcceptedCommands::setTable(ui::ResultsTable* table) {
    table_ = table;
    table->resultsModel()->setAccepted(&list_);
    connect(table, &ui::ResultsTable::acceptRequested, this, &AcceptedCommands::setRowsAccepted);
}

void AcceptedCommands::setDocument(const QString& path) {
    // The same file again (saved) keeps the list; a text without a file
    // (a new one) starts with none.
    if (path == path_ && !path.isEmpty()) {
        return;
    }
    path_ = path;
    list_.clear();
    // Reset with the list, so a failed read holds back writing just for the document it belongs
    // to.
    unreadable_ = false;
    const QString sidecar = reports::acceptedFilePath(path);
    if (!path.isEmpty() && QFileInfo::exists(sidecar)) {
        QString error;
        if (!reports::readAcceptedFile(sidecar, list_, error)) {
            unreadable_ = true;
            showErrorBox(&window_,
                         withRussianReason(QStringLiteral("Не удалось прочитать принятые находки "
                                                          "из «%1»: %2")
                                               .arg(QFileInfo(sidecar).fileName(), error)) +
                             QStringLiteral("\nФайл останется как есть: принятое сейчас в него "
                                            "не запишется."));
        }
    }
    // A document can be set before there is a table.
    if (table_ != nullptr) {
        table_->resultsModel()->acceptedChanged();
    }
    emit changed();
}

void AcceptedCommands::saveBeside(const QString& path) {
    // A list of a text saved under a new name goes with it; setDocument()
    // then reads it back.
    if (!list_.empty() && path != path_) {
        write(path);
    }
}

void AcceptedCommands::setRowsAccepted(int top, int bottom, bool accept) {
    const CheckResult* result = table_ != nullptr ? table_->resultsModel()->result() : nullptr;
    // A negative top would turn into a huge row number in the cast to size_t below.
    if (result == nullptr || top < 0 || bottom < top) {
        return;
    }
    PlaceWalker places(result->text());
    for (int row = top; row <= bottom; ++row) {
        // Taken by value, because line, column and offset are filled in further down before the
        // message is built.
        for (Finding finding : rowFindings(*result, static_cast<std::size_t>(row))) {
            const std::string kind(findingKindName(finding.kind));
            // An entry is withdrawn by its kind and this string taken from the text at the
            // finding, so neither row nor line has to match.
            std::string context = acceptedContext(result->text(), finding.byteOffset);
            if (!accept) {
                list_.remove(kind, context);
                continue;
            }
            const TextPlace place = places.at(finding.byteOffset);
            finding.line = place.line;
            finding.column = place.column;
            finding.offset = place.offset;
            list_.add({kind, std::move(context), place.line, result->findingMessage(finding)});
        }
    }
    table_->resultsModel()->acceptedChanged();
    if (!path_.isEmpty() && !unreadable_) {
        write(path_);
    }
    emit changed();
}

bool AcceptedCommands::write(const QString& documentPath) {
    const QString sidecar = reports::acceptedFilePath(documentPath);
    QString error;
    if (reports::writeAcceptedFile(sidecar, list_, error)) {
        return true;
    }
    // The failure is reported here, so both callers can ignore the returned value.
    showErrorBox(&window_, withRussianReason(
                               QStringLiteral("Не удалось сохранить принятые находки в «%1»: %2")
                                   .arg(QFileInfo(sidecar).fileName(), error)));
    return false;
}

}  // namespace tavrik::app
