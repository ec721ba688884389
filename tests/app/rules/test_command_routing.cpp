#include "app/rules/CommandRouting.h"

#include <gtest/gtest.h>

namespace {

using CommandRouting::ToolbarButton;

TEST(CommandRouting, ToolbarKeysCompareExactly) {
    struct Row {
        const char* key;
        ToolbarButton button;
    };
    const Row rows[] = {
        {"Copy", ToolbarButton::Copy},   {"Refresh", ToolbarButton::Refresh},
        {"Start", ToolbarButton::Start}, {"Stop", ToolbarButton::Stop},
        {"Drive", ToolbarButton::Drive}, {"Bat", ToolbarButton::Bat},
        {"copy", ToolbarButton::None},   {"Copy ", ToolbarButton::None},
        {"View", ToolbarButton::None},   {"", ToolbarButton::None},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CommandRouting::toolbarButtonFor(QString::fromUtf8(row.key)), row.button)
            << '"' << row.key << '"';
}

} // namespace
