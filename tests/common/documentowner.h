/*
 * Routes each request by its code: the record is cast to the type that code stands for and passed
 * to the document, which answers in that same record, so the requester finds the result there once
 * the call returns. Requests, commands and messages share one log, so its entries stand in the
 * order the calls came. A test acts on the window, then takes the log to compare it, which also
 * empties it for the next step. The document is held by reference and has to outlive this object.
 */
#pragma once

// A request owner for tests of list windows: it hands every request record
// to the project document's handler, as the frame's router does, and logs
// what only the frame would act on (context menus, follow, open, commands
// and messages of list windows).

#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "panes/objectlistwindow.h"

#include <QStringList>

namespace testutil {

class DocumentOwner : public IListWindowOwner {
public:
    explicit DocumentOwner(CKorDoc& doc) : m_doc(doc) {}

    void Request(NotifyHead& record) override
    {
        // Counted before the switch, so codes that no case handles count too.
        ++requests;
        // The casts below are unchecked: a record whose code doesn't match its real type is
        // undefined behaviour, so a new case must name exactly the type its sender builds.
        switch (record.code) {
        case RequestCode::GetRecord: m_doc.HandleGetRecord(static_cast<RecordNotifyInfo&>(record)); break;
        case RequestCode::GetFieldDescriptor:
            m_doc.HandleGetFieldDescriptor(static_cast<FieldDescriptorNotifyInfo&>(record));
            break;
        // One code serves both directions; the record's query flag tells a question about an item
        // from a change to it.
        case RequestCode::ItemInfo: {
            auto& info = static_cast<ListNotifyInfo&>(record);
            if (info.query)
                m_doc.HandleItemQuery(info);
            else
                m_doc.HandleItemChange(info);
            break;
        }
        case RequestCode::CompareRows: m_doc.HandleCompareRows(static_cast<CompareRowsNotifyInfo&>(record)); break;
        case RequestCode::SetFieldValue: {
            auto& info = static_cast<FieldValueNotifyInfo&>(record);
            m_doc.SetItemFieldValue(info);
            // Logged after the document has run, so the last number is its answer: topic 3, item
            // 12, field 5 and text "Blue", accepted, give "set(3,12,5,Blue)=1".
            log.append(QStringLiteral("set(%1,%2,%3,%4)=%5")
                           .arg(info.topic)
                           .arg(info.itemId)
                           .arg(info.fieldId)
                           .arg(info.text)
                           .arg(info.result ? 1 : 0));
            break;
        }
        case RequestCode::DistinctValues:
            m_doc.HandleGetDistinctValues(static_cast<DistinctValuesNotifyInfo&>(record));
            break;
        case RequestCode::AddField: m_doc.HandleAddField(static_cast<AddFieldNotifyInfo&>(record)); break;
        case RequestCode::SetFieldProperty:
            m_doc.HandleSetFieldProperties(static_cast<FieldPropertyNotifyInfo&>(record));
            break;
        case RequestCode::DeleteField: m_doc.HandleDeleteField(static_cast<DeleteFieldNotifyInfo&>(record)); break;
        case RequestCode::FieldIds: m_doc.HandleGetFieldIds(static_cast<FieldIdsNotifyInfo&>(record)); break;
        case RequestCode::FieldNames: m_doc.HandleGetFieldNames(static_cast<FieldNamesNotifyInfo&>(record)); break;
        case RequestCode::ChangeFieldType: m_doc.HandleChangeFieldType(static_cast<FieldTypeNotifyInfo&>(record)); break;
        case RequestCode::ExpandStates: m_doc.HandleExpandStates(static_cast<ExpandStatesNotifyInfo&>(record)); break;
        case RequestCode::StoreOrder: m_doc.HandleStoreOrder(static_cast<OrderNotifyInfo&>(record)); break;
        case RequestCode::ReadSetting: {
            auto& info = static_cast<SettingNotifyInfo&>(record);
            info.result = m_doc.ReadSetting(info.key, info.value);
            break;
        }
        case RequestCode::WriteSetting: {
            auto& info = static_cast<SettingNotifyInfo&>(record);
            info.result = m_doc.WriteSettingString(info.key, info.value);
            break;
        }
        case RequestCode::DeleteSetting: {
            auto& info = static_cast<SettingNotifyInfo&>(record);
            info.result = m_doc.DeleteSetting(info.key);
            break;
        }
        // These three share one record type and never reach the document; kind 2, item 9, extra 0
        // on a follow gives "follow(2,9,0)".
        case RequestCode::ContextMenu:
        case RequestCode::FollowItem:
        case RequestCode::OpenItem: {
            const auto& info = static_cast<const IdListNotifyInfo&>(record);
            const char* name = record.code == RequestCode::ContextMenu ? "menu"
                : record.code == RequestCode::FollowItem              ? "follow"
                                                                       : "open";
            log.append(QStringLiteral("%1(%2,%3,%4)").arg(QLatin1String(name)).arg(info.kind).arg(info.itemId).arg(info.extra));
            break;
        }
        // Any other code leaves the record as it came and adds no log entry.
        default: break;
        }
    }

    // The same for every instance, even when two of them hold different documents.
    QString ProjectIdentity() const override { return QStringLiteral("test-project"); }

    bool ListCommand(ObjectListWindow*, int commandId) override
    {
        // Logged before the answer, so a refused command shows up as well.
        log.append(QStringLiteral("command(%1)").arg(commandId));
        return confirm;
    }
    bool ListMessage(ObjectListWindow*, int message, const QList<qint32>& keys, const QString& path) override
    {
        QStringList ids;
        for (const qint32 key : keys)
            ids.append(QString::number(key));
        // Message 1 with keys 4 and 7 and an empty path gives "message(1,4 7,)". The keys and the
        // path go in with one arg call, so a "%2" or "%3" inside the path stays as it is.
        log.append(QStringLiteral("message(%1,%2,%3)").arg(message).arg(ids.join(u' '), path));
        return true;
    }

    /// Takes the log.
    QStringList Take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }

    QStringList log;
    // Runs on over the object's whole life; taking the log doesn't reset it.
    int requests = 0;
    bool confirm = true;   ///< the answer to a search-hit list's confirmation

private:
    CKorDoc& m_doc;
};

}  // namespace testutil
