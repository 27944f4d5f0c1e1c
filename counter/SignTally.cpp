#include "SignTally.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>
#include <QTextFragment>
#include <utility>

namespace tavrik {

namespace {

// The figures of one block, added to the sum while the block lives.
class BlockSigns : public QTextBlockUserData {
  public:
    explicit BlockSigns(std::shared_ptr<SignTally::Sum> sum) : sum_(std::move(sum)) {}
    ~BlockSigns() override { set({}); }

    // Replaces the block's figures in the sum.
    void set(const SignCounts& counts) {
        sum_->counts.withSpaces += counts.withSpaces - counts_.withSpaces;
        sum_->counts.withoutSpaces += counts.withoutSpaces - counts_.withoutSpaces;
        counts_ = counts;
    }
    bool belongsTo(const SignTally::Sum* sum) const { return sum_.get() == sum; }

  private:
    std::shared_ptr<SignTally::Sum> sum_;
    SignCounts counts_;
};

}  // namespace

SignTally::SignTally(QObject* parent) : QObject(parent) {}

SignTally::~SignTally() {
    leave();
}

SignCounts SignTally::counts() const {
    return document_ ? sum_->counts : SignCounts{};
}

void SignTally::follow(QTextDocument* document) {
    leave();
    document_ = document;
    if (!document) {
        return;
    }
    // A document tells its changes (contentsChange) only once it has a
    // layout; an editor's document always has one, a bare one gets it here.
    document->documentLayout();
    connection_ =
        connect(document, &QTextDocument::contentsChange, this, &SignTally::contentsChange);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        recount(block);
    }
}

void SignTally::leave() {
    disconnect(connection_);
    if (document_) {
        // Blocks freed later must not keep adding to a sum no longer read,
        // and a tally following the document again starts from clean blocks.
        for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
            const auto* data = dynamic_cast<const BlockSigns*>(block.userData());
            if (data && data->belongsTo(sum_.get())) {
                block.setUserData(nullptr);
            }
        }
    }
    document_ = nullptr;
    // Whatever is still out there (blocks of a document being freed right
    // now) subtracts from the old sum, not from the next document's.
    sum_ = std::make_shared<Sum>();
}

void SignTally::contentsChange(int position, int /*removed*/, int added) {
    // What was removed has gone with its blocks or lies in the block at
    // `position`; what was added lies in [position, position + added]. The
    // block starting right at the end is recounted too: a split moves text
    // into it.
    if (!document_) {
        return;
    }
    QTextBlock block = document_->findBlock(position);
    if (!block.isValid()) {
        block = document_->lastBlock();
    }
    const int end = position + added;
    for (; block.isValid() && block.position() <= end; block = block.next()) {
        recount(block);
    }
}

void SignTally::recount(const QTextBlock& block) {
    auto* data = dynamic_cast<BlockSigns*>(block.userData());
    if (!data || !data->belongsTo(sum_.get())) {
        data = new BlockSigns(sum_);
        QTextBlock(block).setUserData(data);  // frees what was there before
    }
    data->set(countBlockSigns(block));
}

}  // namespace tavrik
