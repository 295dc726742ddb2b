#pragma once

class CObjTreeCtrl;
class IFrameBrowser;
class SegmentsCtrl;
class TextCoderWindow;
class TreePaneWindow;

/// The frame's four pane views. The controllers are made before the panes
/// and keep a reference to this record, which the frame fills as it builds
/// them; each pointer is null until then and again while the frame goes.
struct FrameViews {
    TreePaneWindow* documentTree = nullptr;
    CObjTreeCtrl* codeTree = nullptr;
    TextCoderWindow* browser = nullptr;
    /// The browser as the router and the context commands see it.
    IFrameBrowser* browserAccess = nullptr;
    SegmentsCtrl* segments = nullptr;
};
