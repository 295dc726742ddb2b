/*
 * Routes each request record to the project document by its code. The code decides which record
 * type the head is cast to, and the matching handler works on that same record, so answers such as
 * a setting's value go back to the sender in place. The return value says only whether the request
 * was dealt with here, not whether the document accepted it; refused deletions are told to the
 * user, and the setting requests report through the record's result. Codes left to a window return
 * false with the record untouched.
 */
#include "document/documentrequests.h"

#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "store/topicdatabase.h"

bool AnswerDocumentRequest(CKorDoc& document, NotifyHead& record)
{
    // A record's code fixes its type (listnotifyinfo.h).
    switch (record.code) {
    case RequestCode::GetRecord:
        document.HandleGetRecord(static_cast<RecordNotifyInfo&>(record));
        return true;
    case RequestCode::GetFieldDescriptor:
        document.HandleGetFieldDescriptor(static_cast<FieldDescriptorNotifyInfo&>(record));
        return true;
    case RequestCode::ItemInfo: {
        auto& info = static_cast<ListNotifyInfo&>(record);
        // One code serves both directions: a query is answered at once, while a change runs
        // between BeginWait and EndWait.
        if (info.query) {
            document.HandleItemQuery(info);
        } else {
            BeginWait();
            document.HandleItemChange(info);
            EndWait();
        }
        return true;
    }
    case RequestCode::CompareRows:
        document.HandleCompareRows(static_cast<CompareRowsNotifyInfo&>(record));
        return true;
    case RequestCode::SetFieldValue:
        document.SetItemFieldValue(static_cast<FieldValueNotifyInfo&>(record));
        return true;
    case RequestCode::DistinctValues:
        document.HandleGetDistinctValues(static_cast<DistinctValuesNotifyInfo&>(record));
        return true;
    case RequestCode::AddField:
        document.HandleAddField(static_cast<AddFieldNotifyInfo&>(record));
        return true;
    case RequestCode::SetFieldProperty:
        document.HandleSetFieldProperties(static_cast<FieldPropertyNotifyInfo&>(record));
        return true;
    case RequestCode::DeleteField: {
        auto& info = static_cast<DeleteFieldNotifyInfo&>(record);
        FieldDescriptor field;
        // Looked up before the deletion, because afterwards a missing field could mean either that
        // it was deleted or that it never existed. An error is shown only for a field that was
        // there and whose deletion failed; a request for an unknown field stays silent.
        const bool present = document.GetDatabase().GetFieldDescriptor(info.topic, info.fieldId, field);
        document.HandleDeleteField(info);
        // The request is answered either way; a refused delete is told.
        if (present && !info.result)
            ShowMessage(LoadString(RefusedWriteText::VariableDeleted), MessageKind::Error);
        return true;
    }
    case RequestCode::FieldIds:
        document.HandleGetFieldIds(static_cast<FieldIdsNotifyInfo&>(record));
        return true;
    case RequestCode::FieldNames:
        document.HandleGetFieldNames(static_cast<FieldNamesNotifyInfo&>(record));
        return true;
    case RequestCode::ItemChanged: {
        const auto& info = static_cast<ItemNotifyInfo&>(record);
        // Only passes the notice on for the given topic and id; no data is written by this case
        // itself.
        document.NotifyChanged(info.topic, info.id);
        return true;
    }
    case RequestCode::DeleteItem: {
        const auto& info = static_cast<ItemNotifyInfo&>(record);
        // The request is answered either way; a refused delete is told.
        if (!document.DeleteItem(info.topic, info.id))
            ShowMessage(LoadString(RefusedWriteText::ObjectsNotDeleted), MessageKind::Error);
        return true;
    }
    case RequestCode::ReadSetting: {
        auto& info = static_cast<SettingNotifyInfo&>(record);
        // A failed read still counts as answered: the sender must look at result, not at the
        // return value, before using the value. Writing and deleting settings follow the same
        // rule.
        info.result = document.ReadSetting(info.key, info.value);
        return true;
    }
    case RequestCode::WriteSetting: {
        auto& info = static_cast<SettingNotifyInfo&>(record);
        info.result = document.WriteSettingString(info.key, info.value);
        return true;
    }
    case RequestCode::DeleteSetting: {
        auto& info = static_cast<SettingNotifyInfo&>(record);
        info.result = document.DeleteSetting(info.key);
        return true;
    }
    case RequestCode::Empty:
        return true;   // a head only: nothing to answer
    case RequestCode::ExpandStates: {
        // Every BeginWait needs its EndWait before the return, so an early exit added between them
        // must end the wait too.
        BeginWait();
        document.HandleExpandStates(static_cast<ExpandStatesNotifyInfo&>(record));
        EndWait();
        return true;
    }
    case RequestCode::StoreOrder:
        document.HandleStoreOrder(static_cast<OrderNotifyInfo&>(record));
        return true;
    case RequestCode::ChangeFieldType:
        document.HandleChangeFieldType(static_cast<FieldTypeNotifyInfo&>(record));
        return true;
    // These codes are listed to show that they are left to the caller on purpose; a code matching
    // no case gets the same false after the switch.
    case RequestCode::ContextMenu:
    case RequestCode::FollowItem:
    case RequestCode::OpenItem:
    case RequestCode::Drop:
        return false;
    }
    return false;
}
