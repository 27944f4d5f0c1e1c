// The findings the editor accepted as right as written: "Принять" /
// "Вернуть" (Ctrl+I) in the results table's context menu. The list is the
// text's own, kept beside its file as NAME.tavrik.json: read when the text
// gets a file (opened, or saved under a new name: then written there
// first), written at once after each change while the text has a file. A
// text without one (pasted, "Заново") starts with none and keeps its list
// until it is saved. Accepted rows are drawn greyed; the window's reports
// list them apart. No row is added or removed, the summary stays.
#pragma once

#include <QObject>
#include <QString>

#include "tavrik/accepted.h"

class QWidget;

namespace tavrik::ui {
class ResultsTable;
}

namespace tavrik::app {

class AcceptedCommands : public QObject {
    Q_OBJECT
  public:
    explicit AcceptedCommands(QWidget& window);

    const AcceptedList& list() const { return list_; }

    // The table the commands act in (each reset builds a new one).
    void setTable(ui::ResultsTable* table);

    // The text now belongs to `path` (empty: to none): its list is read
    // from beside it, or none.
    void setDocument(const QString& path);
    // The text was saved as `path`: its list goes beside it.
    void saveBeside(const QString& path);

    // Rows top..bottom of the table's check accepted or no longer.
    void setRowsAccepted(int top, int bottom, bool accept);

  signals:
    void changed();

  private:
    bool write(const QString& documentPath);

    QWidget& window_;
    ui::ResultsTable* table_ = nullptr;
    QString path_;
    AcceptedList list_;
    // The document's list file could not be read: it is never written
    // over, and this session's decisions stay in memory.
    bool unreadable_ = false;
};

}  // namespace tavrik::app
