#pragma once

// A node of each context menu, for the tests that walk every menu.

#include "store/storeids.h"

#include <QtGlobal>

namespace frametest {

/// A node kind and an item that picks its menu.
struct MenuNode {
    qint32 kind;
    qint32 item;
};
inline constexpr MenuNode kMenuNodes[] = {
    {ObjectKind::DocumentsRoot, 0},   {ObjectKind::DocumentGroups, 1}, {ObjectKind::DocumentSetsRoot, 0},
    {ObjectKind::DocumentSets, 1},    {ObjectKind::Documents, 1},      {ObjectKind::DocumentSetMembers, 1},
    {ObjectKind::CodeSystemRoot, 0},  {ObjectKind::Codes, 1},          {ObjectKind::Codings, 1},
    {ObjectKind::Memos, 1},           {ObjectKind::Memos, 0},          {ObjectKind::Memos, -1},
    {ObjectKind::SegmentsPane, 0},    {ObjectKind::DocumentText, 0},   {ObjectKind::DocumentText, 1},
    {ObjectKind::DocumentText, 2},    {ObjectKind::DocumentText, 3},   {ObjectKind::WordFrequencies, 1},
    {ObjectKind::OverviewTable, 1},   {ObjectKind::MapLinks, 1},       {ObjectKind::CodeSetsRoot, 0},
    {ObjectKind::CodeSets, 1},        {ObjectKind::CodeSetMembers, 1}, {ObjectKind::MediaMarks, 1},
    {ObjectKind::SegmentText, 1},
};

}  // namespace frametest
