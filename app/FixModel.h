// The proposals of the corrections preview as a tree: one row per kind
// (its caption, its count and a tick box), under it one row per proposal
// (its place, its line with the change, a tick box). Rows are made when
// shown, so a hundred thousand proposals cost what the view shows.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tavrik/fixes.h"

namespace tavrik::app {

class FixModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    // The parts of a proposal's line, for the delegate: the text before
    // the change, what goes, what comes, the text after.
    enum Role {
        BeforeRole = Qt::UserRole + 1,
        RemovedRole,
        AddedRole,
        AfterRole,
        PlaceRole,  // "LINE:COLUMN"
    };

    // `text` is the engine's text the proposals were made on; the kinds in
    // `ticked` start ticked, the others not.
    FixModel(std::shared_ptr<const std::string> text, std::vector<Fix> fixes, FixKinds ticked,
             QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The proposal a row shows, or null for a kind's row.
    const Fix* fixAt(const QModelIndex& index) const;
    // The ticked proposals, in text order.
    std::vector<Fix> tickedFixes() const;
    // The kinds whose row is ticked, wholly or in part (a kind without
    // proposals keeps its own tick).
    FixKinds tickedKinds() const;
    std::size_t fixCount() const { return fixes_.size(); }
    const std::string& text() const { return *text_; }

  private:
    static constexpr quintptr kKindRow = 0;  // internal id of a kind's row
    Qt::CheckState kindState(std::size_t kind) const;
    void setKind(std::size_t kind, bool on);

    std::shared_ptr<const std::string> text_;
    std::vector<Fix> fixes_;
    std::array<std::vector<std::size_t>, kFixKindCount> byKind_;  // indices into fixes_
    std::vector<char> ticked_;                                    // per proposal
    std::array<std::size_t, kFixKindCount> tickedCount_{};
    FixKinds emptyTicked_;  // the ticks of kinds without proposals
};

}  // namespace tavrik::app
