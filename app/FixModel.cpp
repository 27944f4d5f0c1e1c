/*
 * Holds the proposals as a two-level tree without an object per row. byKind_ lists for each kind
 * the indices of its proposals in fixes_, and the internal id of a QModelIndex tells a kind's row
 * from a proposal's and names the kind above it; index(), parent(), fixAt() and data() share that
 * scheme. Ticks live per proposal in ticked_, with tickedCount_ as the running total per kind.
 * setData() and setKind() must change both together, since kindState() derives a kind's tick from
 * the total.
 */
#include "FixModel.h"

#include <algorithm>

namespace tavrik::app {

namespace {

// Counted in bytes of UTF-8, so a line of Cyrillic letters shows about 60 of them on each side.
constexpr std::size_t kExcerptBytes = 120;

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What is changed, shown so that blanks can be seen: a space as "·", a
// no-break space as "°", a tab as "→".
QString visible(std::string_view text) {
    QString shown = fromUtf8(text);
    shown.replace(QLatin1Char(' '), QChar(0x00B7));
    shown.replace(QChar(0x00A0), QChar(0x00B0));
    shown.replace(QLatin1Char('\t'), QChar(0x2192));
    return shown;
}

}  // namespace

// fixes_ is declared before ticked_ and so is filled first; ticked_ takes its size from the member
// because the parameter has been moved from by then. A kind out of range makes at() throw
// std::out_of_range.
FixModel::FixModel(std::shared_ptr<const std::string> text, std::vector<Fix> fixes, FixKinds ticked,
                   QObject* parent)
    : QAbstractItemModel(parent),
      text_(std::move(text)),
      fixes_(std::move(fixes)),
      ticked_(fixes_.size(), 0) {
    setObjectName(QStringLiteral("FixModel"));
    for (std::size_t i = 0; i < fixes_.size(); ++i) {
        const auto kind = static_cast<std::size_t>(fixes_[i].kind);
        byKind_.at(kind).push_back(i);
        if (ticked.test(kind)) {
            ticked_[i] = 1;
            ++tickedCount_[kind];
        }
    }
    for (std::size_t kind = 0; kind < kFixKindCount; ++kind) {
        emptyTicked_.set(kind, byKind_[kind].empty() && ticked.test(kind));
    }
}

// Id 0 marks a kind's row, kind + 1 a proposal's. The fourth proposal of kind 2 is row 3 with id
// 3, and parent() turns that id back into row 2 with id 0. Kinds without proposals get a row as
// well.
QModelIndex FixModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row < static_cast<int>(kFixKindCount) ? createIndex(row, 0, kKindRow)
                                                     : QModelIndex();
    }
    if (parent.internalId() != kKindRow ||
        static_cast<std::size_t>(row) >=
            byKind_.at(static_cast<std::size_t>(parent.row())).size()) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex FixModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kKindRow) {
        return {};
    }
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kKindRow);
}

int FixModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(kFixKindCount);
    }
    if (parent.internalId() != kKindRow) {
        return 0;
    }
    return static_cast<int>(byKind_.at(static_cast<std::size_t>(parent.row())).size());
}

int FixModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

const Fix* FixModel::fixAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kKindRow) {
        return nullptr;
    }
    const auto& rows = byKind_.at(index.internalId() - 1);
    return &fixes_.at(rows.at(static_cast<std::size_t>(index.row())));
}

// Three proposals with one ticked give a partly ticked row. A kind without proposals has nothing
// to count, so its tick is kept in emptyTicked_.
Qt::CheckState FixModel::kindState(std::size_t kind) const {
    const std::size_t count = byKind_.at(kind).size();
    if (count == 0) {
        return emptyTicked_.test(kind) ? Qt::Checked : Qt::Unchecked;
    }
    if (tickedCount_.at(kind) == 0) {
        return Qt::Unchecked;
    }
    return tickedCount_.at(kind) == count ? Qt::Checked : Qt::PartiallyChecked;
}

QVariant FixModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (index.internalId() == kKindRow) {
        const auto kind = static_cast<std::size_t>(index.row());
        switch (role) {
            case Qt::DisplayRole: {
                const std::string_view caption = fixKindCaption(static_cast<FixKind>(kind));
                return QStringLiteral("%1: %2").arg(fromUtf8(caption)).arg(byKind_[kind].size());
            }
            case Qt::CheckStateRole:
                return kindState(kind);
            default:
                return {};
        }
    }
    const std::size_t number =
        byKind_.at(index.internalId() - 1).at(static_cast<std::size_t>(index.row()));
    const Fix& fix = fixes_[number];
    const std::string_view text = *text_;
    switch (role) {
        case Qt::CheckStateRole:
            return ticked_[number] != 0 ? Qt::Checked : Qt::Unchecked;
        case PlaceRole:
            return QStringLiteral("%1:%2").arg(fix.line).arg(fix.column);
        case BeforeRole: {
            // Back to the line's start or 120 bytes, whichever is nearer. For a change at byte 300
            // of a long line the limit is 180; if that byte is inside a character, begin moves on
            // to the next one, so that no broken character is shown.
            std::size_t begin = fix.offset;
            const std::size_t limit = fix.offset > kExcerptBytes ? fix.offset - kExcerptBytes : 0;
            while (begin > limit && text[begin - 1] != '\n') {
                --begin;
            }
            while (begin < fix.offset && isContinuation(text[begin])) {
                ++begin;
            }
            return fromUtf8(text.substr(begin, fix.offset - begin));
        }
        case RemovedRole:
            return visible(text.substr(fix.offset, fix.length));
        case AddedRole:
            return visible(fix.replacement);
        case AfterRole: {
            std::size_t end = fix.end();
            const std::size_t limit = std::min(text.size(), end + kExcerptBytes);
            while (end < limit && text[end] != '\r' && text[end] != '\n') {
                ++end;
            }
            // If the limit fell inside a character, back to its first byte, which leaves that
            // character out whole.
            while (end > fix.end() && end < text.size() && isContinuation(text[end])) {
                --end;
            }
            return fromUtf8(text.substr(fix.end(), end - fix.end()));
        }
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The arg() that takes several strings fills all places in one pass, so a "%1" in the
            // user's text stays as it is; chained calls would replace it.
            return QStringLiteral("%1  %2[%3→%4]%5")
                .arg(data(index, PlaceRole).toString(), data(index, BeforeRole).toString(),
                     data(index, RemovedRole).toString(), data(index, AddedRole).toString(),
                     data(index, AfterRole).toString());
        default:
            return {};
    }
}

// Ticks or clears a whole kind, then tells the view about the rows below and the kind's own row.
// The first signal is skipped for an empty kind, where the last row would be -1.
void FixModel::setKind(std::size_t kind, bool on) {
    const auto& rows = byKind_.at(kind);
    if (rows.empty()) {
        emptyTicked_.set(kind, on);
    }
    for (const std::size_t number : rows) {
        ticked_[number] = on ? 1 : 0;
    }
    tickedCount_[kind] = on ? rows.size() : 0;
    const QModelIndex parent = index(static_cast<int>(kind), 0);
    if (!rows.empty()) {
        emit dataChanged(index(0, 0, parent), index(static_cast<int>(rows.size()) - 1, 0, parent),
                         {Qt::CheckStateRole});
    }
    emit dataChanged(parent, parent, {Qt::CheckStateRole});
}

bool FixModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) {
        return false;
    }
    const bool on = value.value<Qt::CheckState>() != Qt::Unchecked;
    if (index.internalId() == kKindRow) {
        setKind(static_cast<std::size_t>(index.row()), on);
        return true;
    }
    const std::size_t kind = index.internalId() - 1;
    const std::size_t number = byKind_.at(kind).at(static_cast<std::size_t>(index.row()));
    // A tick that is already there must not be counted again: tickedCount_ is unsigned, and one
    // decrement too many would wrap round.
    if ((ticked_[number] != 0) == on) {
        return true;
    }
    ticked_[number] = on ? 1 : 0;
    tickedCount_[kind] = on ? tickedCount_[kind] + 1 : tickedCount_[kind] - 1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    const QModelIndex parent = index.parent();
    emit dataChanged(parent, parent, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags FixModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Without ItemIsUserTristate, a click on a partly ticked kind ticks all of it instead of
    // stepping through three states.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

std::vector<Fix> FixModel::tickedFixes() const {
    std::vector<Fix> fixes;
    for (std::size_t i = 0; i < fixes_.size(); ++i) {
        if (ticked_[i] != 0) {
            fixes.push_back(fixes_[i]);
        }
    }
    return fixes;
}

// A partly ticked kind counts as ticked, so clearing 1 of 40 proposals does not switch the kind
// off.
FixKinds FixModel::tickedKinds() const {
    FixKinds kinds;
    for (std::size_t kind = 0; kind < kFixKindCount; ++kind) {
        kinds.set(kind, kindState(kind) != Qt::Unchecked);
    }
    return kinds;
}

}  // namespace tavrik::app
