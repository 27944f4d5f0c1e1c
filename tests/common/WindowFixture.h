// What the window tests share: a window on a Settings.ini of its own, in a
// temporary folder made for each test, and its controls found by their
// object names.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TForm1.h"

namespace tavrik::test {

class WindowFixture {
  protected:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<app::TForm1> form_;

    // From the test's init() and cleanup().
    void makeFolder() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void closeWindow() {
        form_.reset();
        dir_.reset();
    }

    QString iniPath() const { return dir_->filePath(QStringLiteral("Settings.ini")); }

    // Opens the window on `path` (the folder's Settings.ini when empty) and
    // waits until it is active.
    void openForm(const QString& path = {}) {
        form_ = std::make_unique<app::TForm1>(path.isEmpty() ? iniPath() : path);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    // A control of the window by its object name; a missing one ends the run.
    template <typename T>
    T* control(const char* name) const {
        T* found = form_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
};

}  // namespace tavrik::test
