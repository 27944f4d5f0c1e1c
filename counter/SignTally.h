// The running character counts of one document, kept up to date change by
// change, so a recount costs what the change touched and not the whole text.
//
// Each block of the document carries its last counted figures as block user
// data; the tally is the sum of those figures. A change of the document
// (QTextDocument::contentsChange) recounts the blocks the change touched; a
// block that goes (a join, a deletion, a clear) takes its figures out of the
// sum as its user data is freed with it. The block revisions are not used:
// an edit made while undo is off leaves a block's revision as it was.
//
// The tally owns the user data of the blocks of the document it follows;
// nothing else may set user data on them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <memory>

#include "CharCounter.h"

class QTextBlock;

namespace tavrik {

// The counts of one block (its paragraph separator counts in neither).
SignCounts countBlockSigns(const QTextBlock& block);

class SignTally : public QObject {
    Q_OBJECT
  public:
    explicit SignTally(QObject* parent = nullptr);
    // Takes the tally's user data off the blocks of a document still alive.
    ~SignTally() override;

    // Counts the whole document once and from then on follows its changes;
    // leaves the document followed before. Gives a bare document its layout:
    // without one a document does not tell its changes.
    void follow(QTextDocument* document);
    // The document followed; null when none or when it has gone.
    const QTextDocument* document() const { return document_; }
    // The counts of the document followed as it is now.
    SignCounts counts() const;

    // The sum the blocks' user data add to and take from; shared, so that a
    // block freed after the tally has gone still has somewhere to subtract.
    struct Sum {
        SignCounts counts;
    };

  private:
    void contentsChange(int position, int removed, int added);
    void recount(const QTextBlock& block);
    void leave();

    QPointer<QTextDocument> document_;
    QMetaObject::Connection connection_;
    std::shared_ptr<Sum> sum_ = std::make_shared<Sum>();
};

}  // namespace tavrik
