#pragma once

class EditorHost;
class SidebarHost;

// The hosts for what a self-test builds by hand: the program's delegate's, so
// that such an editor or sidebar reaches the application as a window of the
// program does; while no delegate runs, hosts that do nothing. Main thread only.
namespace SelfTestHosts {

EditorHost& editor();
SidebarHost& sidebar();

} // namespace SelfTestHosts
