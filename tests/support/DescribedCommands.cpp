// Menus, the toolbar catalog and the palette read their titles, keys, icons and
// rules from the commands' descriptions, so every module describes its commands
// before any test of the executable runs.
#include <Korvex/App/ModuleCommands.h>
#include <Korvex/Commands/CommandRegistry.h>

#include <gtest/gtest.h>

namespace {

class DescribedCommands : public testing::Environment {
public:
    void SetUp() override { ModuleCommands::registerAll(CommandRegistry::shared()); }
};

testing::Environment* const describedCommands = testing::AddGlobalTestEnvironment(new DescribedCommands);

} // namespace
