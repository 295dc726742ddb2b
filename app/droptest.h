#pragma once

class CKorDoc;
struct DropNotifyInfo;

/// The drop test: writes the answer (refused, copy or move) and returns
/// whether it is not refused. `kept` is the kept project document; while it
/// holds no open project (or is null) the record is left unhandled.
bool AnswerDropTest(CKorDoc* kept, DropNotifyInfo& info);
