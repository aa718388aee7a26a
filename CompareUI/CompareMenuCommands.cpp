#include "CompareMenuCommands.h"

#include "CompareCommandIds.h"
#include "CompareCommandSending.h"
#include "CompareHost.h"
#include "CompareTextPane.h"
#include "CompareViewController.h"

#include <CompareCore/CompareDocument.h>
#include <CompareCore/DiffKind.h>
#include <CompareCore/DiffOptions.h>

#include <QAction>
#include <QMenu>

namespace {

using CompareMenuCommands::Command;
using CompareMenuCommands::State;

// The side an item names; anything but "left" or "right" names none.
std::optional<DiffSide> sideOf(const QVariant& item)
{
    return item.typeId() == QMetaType::QString ? diffSideFromRawValue(item.toString()) : std::nullopt;
}

struct KnownFile {
    DiffSide side;
    QUrl url;
};

// "left|/a/b": split at the first "|" only, so that a path holding "|" stays whole.
std::optional<KnownFile> knownFileOf(const QVariant& item)
{
    if (item.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = item.toString();
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar <= 0 || bar == text.size() - 1)
        return std::nullopt;
    const std::optional<DiffSide> side = diffSideFromRawValue(QStringView(text).left(bar));
    if (!side)
        return std::nullopt;
    return KnownFile{*side, QUrl::fromLocalFile(text.mid(bar + 1))};
}

void withSide(const QVariant& item, auto&& run)
{
    if (const std::optional<DiffSide> side = sideOf(item))
        run(*side);
}

const Command commands[] = {
    {CompareCommandIds::chooseFile, "選擇檔案…",
     [](CompareViewController& view, const QVariant& item) { withSide(item, [&](DiffSide side) { view.chooseFile(side); }); },
     [](const CompareViewController&, const QVariant& item) { return State{sideOf(item).has_value(), {}}; }},
    {CompareCommandIds::reloadPane, "重新載入",
     [](CompareViewController& view, const QVariant& item) { withSide(item, [&](DiffSide side) { view.reloadPane(side); }); },
     [](const CompareViewController& view, const QVariant& item) {
         const std::optional<DiffSide> side = sideOf(item);
         return State{side && view.pane(*side) && view.pane(*side)->document().url().has_value(), {}};
     }},
    {CompareCommandIds::openKnownFile, nullptr,
     [](CompareViewController& view, const QVariant& item) {
         if (const std::optional<KnownFile> file = knownFileOf(item))
             view.replaceFile(file->url, file->side);
     },
     [](const CompareViewController&, const QVariant& item) { return State{knownFileOf(item).has_value(), {}}; }},
    {CompareCommandIds::toggleWhitespace, "忽略空白",
     [](CompareViewController& view, const QVariant&) { view.toggleWhitespace(); },
     [](const CompareViewController& view, const QVariant&) { return State{true, view.ignoreWhitespaceEnabled()}; }},
    {CompareCommandIds::toggleIgnoreCase, "忽略大小寫",
     [](CompareViewController& view, const QVariant&) { view.toggleIgnoreCase(); },
     [](const CompareViewController& view, const QVariant&) { return State{true, view.ignoreCaseEnabled()}; }},
    {CompareCommandIds::setWhitespaceMode, nullptr,
     [](CompareViewController& view, const QVariant& item) { view.setWhitespaceMode(item.toString()); },
     [](const CompareViewController& view, const QVariant& item) {
         const bool isMode = whitespaceModeFromRawValue(item.toString()).has_value();
         return State{isMode, isMode ? std::optional(rawValue(view.options().whitespace) == item.toString()) : std::nullopt};
     }},
    {CompareCommandIds::saveLeft, "儲存左邊", [](CompareViewController& view, const QVariant&) { view.savePane(DiffSide::left); }, nullptr},
    {CompareCommandIds::saveRight, "儲存右邊", [](CompareViewController& view, const QVariant&) { view.savePane(DiffSide::right); }, nullptr},
    {CompareCommandIds::saveBoth, "儲存兩邊", [](CompareViewController& view, const QVariant&) { view.saveAll(); }, nullptr},
    {CompareCommandIds::saveActiveAs, "另存新檔…",
     [](CompareViewController& view, const QVariant&) { view.savePaneAs(view.activeSide()); }, nullptr},
    {CompareCommandIds::swapSides, "交換左右", [](CompareViewController& view, const QVariant&) { view.swapSides(); }, nullptr},
    {CompareCommandIds::reloadBoth, "重新載入兩邊", [](CompareViewController& view, const QVariant&) { view.reloadBoth(); }, nullptr},
    {CompareCommandIds::closeCompare, "關閉", [](CompareViewController& view, const QVariant&) { view.closeCompare(); }, nullptr},
};

} // namespace

std::span<const Command> CompareMenuCommands::all()
{
    return commands;
}

const Command* CompareMenuCommands::find(const QString& id)
{
    for (const Command& command : commands) {
        if (id == QLatin1String(command.id))
            return &command;
    }
    return nullptr;
}

State CompareMenuCommands::stateOf(const Command& command, const CompareViewController& view, const QVariant& item)
{
    return command.state ? command.state(view, item) : State{};
}

QAction* CompareMenuCommands::addItem(QMenu* menu, CompareViewController& view, const char* id, const QVariant& item,
                                      const QString& title)
{
    const Command* command = find(QString::fromLatin1(id));
    Q_ASSERT(command);
    QAction* action = menu->addAction(title.isNull() ? view.host().string(QString::fromUtf8(command->title)) : title);
    action->setData(item);
    action->setProperty(CompareCommandIds::itemProperty, QString::fromLatin1(id));
    const State state = stateOf(*command, view, item);
    action->setEnabled(state.enabled);
    if (state.checked) {
        action->setCheckable(true);
        action->setChecked(*state.checked);
    }
    QObject::connect(action, &QAction::triggered, &view, [&view, action, command] {
        if (CompareCommandSending* sender = view.host().commands())
            sender->sendCommand(action, QString::fromLatin1(command->id));
        else
            command->run(view, action->data());
    });
    return action;
}
