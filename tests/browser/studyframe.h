#pragma once

// The main frame over a small study opened from its menu: two documents of
// one group and two codes, nothing activated, the retrieval engine in
// place; helpers that click, double-click and drag in the trees and select
// words in the browser.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/baseview.h"
#include "app/framefixture.h"
#include "browser/browserfixture.h"
#include "browser/codetoolbardlg.h"
#include "document/storeaccess.h"
#include "foundation/dragobject.h"
#include "panes/newcodedlg.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "retrieval/contextsearchbar.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/segmentsctrl.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "ui/colourchecklist.h"
#include "ui/dlgbase.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

namespace browsertest {

const QStringList kStudyText = {QStringLiteral("Bees and honey in the garden."),
                           QStringLiteral("Grandmother kept bees every summer.")};

class StudyFrame : public frametest::FrameTest {
protected:
    /// The study open through the menu with Anna shown in the browser,
    /// after Anna and Honey were activated with Ctrl and a click.
    void OpenAnnaActivated()
    {
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        ClickNode(*frame->DocumentTree(), ObjectKind::Documents, anna, Qt::ControlModifier);
        ClickNode(*frame->CodeTree(), ObjectKind::Codes, honey, Qt::ControlModifier);
        OpenFromTree(anna);
        ASSERT_EQ(browser().GetShownDocument(), anna);
    }

    void SetUp() override
    {
        FrameTest::SetUp();
        document.SetRetrievalService(&engine);
        path = dir.file(QStringLiteral("Study.kv4"));
        // The study as it was left: nothing activated.
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        TopicDatabase& store = StoreAccess::Writable(maker);
        const qint32 group = doctest::AddRow(store, ObjectKind::DocumentGroups,
                                             {{GroupField::Name, QStringLiteral("Interviews")},
                                              {GroupField::State, ObjectState::Expanded}});
        anna = doctest::AddRow(store, ObjectKind::Documents, {{DocumentField::GroupID, group},
                                                           {DocumentField::Name, QStringLiteral("Anna")},
                                                           {DocumentField::Text, doctest::RtfOf(kStudyText)}});
        ben = doctest::AddRow(store, ObjectKind::Documents,
                              {{DocumentField::GroupID, group},
                               {DocumentField::Name, QStringLiteral("Ben")},
                               {DocumentField::Text, doctest::RtfOf({QStringLiteral("Bees? No bees here, only bees.")})}});
        honey = doctest::AddRow(store, ObjectKind::Codes,
                                {{CodeField::Name, QStringLiteral("Honey")}, {CodeField::Type, 3}});
        bees = doctest::AddRow(store, ObjectKind::Codes,
                               {{CodeField::Name, QStringLiteral("Bees")}, {CodeField::Type, 4}});
        maker.CloseDatabase();
        ShowFrame();
    }
    void TearDown() override;

    TextCoderWindow& browser() { return *frame->BrowserWindow(); }
    CSideColumnG& text() { return *browser().TextControl(); }
    int At(const QString& word) { return int(text().TextMap().text().indexOf(word)); }

    /// The centre of a node's label in its tree's viewport.
    static QPoint LabelPoint(CTreePaneBase& tree, qint32 kind, qint32 id)
    {
        TreeNode* node = tree.FindNode(kind, id);
        EXPECT_TRUE(node) << kind << ":" << id;
        if (!node)
            return {};
        tree.TreeView()->scrollTo(tree.Model().IndexOf(node));
        const QRect label = tree.NodeTextRect(node);
        return QPoint(label.left() + 10, label.center().y());
    }
    static void ClickNode(CTreePaneBase& tree, qint32 kind, qint32 id, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(tree.TreeView()->viewport(), Qt::LeftButton, keys, LabelPoint(tree, kind, id));
    }

    /// Drags a node out of its tree with the mouse and lets it go at a
    /// point of a viewport, as the platform delivers a drag: enter, move,
    /// drop. True when the target took it.
    bool DragNodeTo(CTreePaneBase& tree, qint32 kind, qint32 id, QWidget* target, QPoint at)
    {
        std::unique_ptr<CDragObject> offered;
        QString identity;
        tree.SetDragRunner([&](const CDragObject& payload, const QString& project) {
            offered = std::make_unique<CDragObject>(payload);
            identity = project;
            return Qt::MoveAction;
        });
        QWidget* from = tree.TreeView()->viewport();
        const QPoint start = LabelPoint(tree, kind, id);
        const QPoint away = start + QPoint(QApplication::startDragDistance() + 8, 3);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, away);
        QTest::mouseRelease(from, Qt::LeftButton, {}, away);
        tree.SetDragRunner({});
        if (!offered)
            return false;
        const std::unique_ptr<QMimeData> data = offered->CreateMimeData(identity);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), move.dropAction(), data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    /// The same onto the browser's text at a position.
    bool DragNodeToText(CTreePaneBase& tree, qint32 kind, qint32 id, int position)
    {
        return DragNodeTo(tree, kind, id, text().viewport(), PointOfPosition(text(), position));
    }
    /// The same onto another node of the tree.
    bool DragNode(CTreePaneBase& tree, qint32 kind, qint32 id, qint32 targetKind, qint32 targetId)
    {
        return DragNodeTo(tree, kind, id, tree.TreeView()->viewport(), LabelPoint(tree, targetKind, targetId));
    }

    /// Clicks the command in the context menu the frame shows; false when
    /// no menu shows or it has no such command.
    bool ClickContextCommand(int command);

    /// The stripes as "code start-end", in the browser's order.
    QStringList Stripes()
    {
        QStringList stripes;
        for (int i = 0; i < browser().GetStripeCount(); ++i) {
            const CodingRecord& row = browser().StripeAt(i).row;
            stripes.append(QStringLiteral("%1 %2-%3").arg(row.WordID).arg(row.StartChar).arg(row.FinishChar));
        }
        stripes.sort();
        return stripes;
    }
    QList<qint32> Retrieved()
    {
        QList<qint32> ids;
        frame->Segments()->GetSegmentIds(ids);
        return ids;
    }
    /// The codings of the project as "code start-end", sorted.
    QStringList Codings()
    {
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Codings, keys);
        QStringList codings;
        for (const qint32 key : keys)
            codings.append(QStringLiteral("%1 %2-%3")
                               .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::Code))
                               .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::StartChar))
                               .arg(db().GetIntValue(ObjectKind::Codings, key, CodingField::FinishChar)));
        codings.sort();
        return codings;
    }
    static QStringList Sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    void OpenFromTree(qint32 id)
    {
        CTreePaneBase& documents = *frame->DocumentTree();
        QTest::mouseDClick(documents.TreeView()->viewport(), Qt::LeftButton, {},
                           LabelPoint(documents, ObjectKind::Documents, id));
    }
    /// The project at `file` (the study without one) opened through the
    /// menu, and document `id` shown from the tree.
    void ShowDocument(qint32 id, QString file = {})
    {
        if (file.isEmpty())
            file = path;
        OpenThroughMenu(file);
        ASSERT_EQ(OpenPath(), file) << messages.texts.join(u'\n').toStdString();
        OpenFromTree(id);
        ASSERT_EQ(browser().GetShownDocument(), id);
    }
    /// Another project opened, then the same again: what the file holds,
    /// read anew.
    void ReopenDocument(qint32 id, const QString& file = {})
    {
        const QString other = dir.file(QStringLiteral("Other.kv4"));
        if (!QFileInfo::exists(other)) {
            CKorDoc maker;
            ASSERT_NE(maker.CreateProjectFile(other, QStringLiteral("MAIN")), nullptr);
            maker.CloseDatabase();
        }
        OpenThroughMenu(other);
        ASSERT_EQ(OpenPath(), other);
        ShowDocument(id, file);
    }
    /// The study's file changed as it lies on disk, before the frame opens
    /// it: `change(maker, store)` writes into it.
    template <class Change>
    void ChangeStudy(Change&& change)
    {
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.OpenProjectFile(path, QStringLiteral("MAIN")), false));
        change(maker, StoreAccess::Writable(maker));
        maker.CloseDatabase();
    }
    /// A document added to the study's group of interviews, beside Anna.
    qint32 AddToStudy(TopicDatabase& store, const QString& name, const QByteArray& rtf) const
    {
        return doctest::AddRow(store, ObjectKind::Documents,
                               {{DocumentField::GroupID, store.GetIntValue(ObjectKind::Documents, anna, DocumentField::GroupID)},
                                {DocumentField::Name, name},
                                {DocumentField::Text, rtf}});
    }
    /// RTF on the clipboard, pasted into the text by its key.
    void PasteRtf(const QByteArray& rtf)
    {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), rtf);
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(&text(), Qt::Key_V, Qt::ControlModifier);
        QApplication::clipboard()->clear();
    }
    QString Coding(qint32 code, const QString& word)
    {
        return QStringLiteral("%1 %2-%3").arg(code).arg(At(word)).arg(At(word) + word.size());
    }
    /// Every column of every coding, memo and link of a document, sorted;
    /// a blob as its length and digest.
    QStringList RowsOf(qint32 document)
    {
        QStringList rows;
        const std::pair<qint32, qint32> topics[] = {{ObjectKind::Codings, CodingField::Document},
                                                    {ObjectKind::Memos, MemoField::Document},
                                                    {ObjectKind::Links, LinkField::Document}};
        for (const auto& [topic, documentField] : topics) {
            const TopicTable* table = db().GetTable(topic);
            QList<qint32> keys;
            db().GetAllKeys(topic, keys);
            for (const qint32 key : std::as_const(keys)) {
                if (db().GetIntValue(topic, key, documentField) != document)
                    continue;
                QStringList columns{QString::number(topic)};
                for (int i = 0; i < table->Fields().Count(); ++i) {
                    const FieldDescriptor* field = table->Fields().GetAt(i);
                    if (field->Type != FieldType::Blob) {
                        columns.append(doctest::ValueOf(db(), topic, key, field->ID));
                        continue;
                    }
                    const QByteArray blob = doctest::BlobOf(db(), topic, key, field->ID);
                    columns.append(QStringLiteral("%1 bytes %2").arg(blob.size()).arg(
                        QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Md5).toHex())));
                }
                rows.append(columns.join(u'|'));
            }
        }
        // A row put back may stand elsewhere in its table.
        rows.sort();
        return rows;
    }

    retrieval::RetrievalEngine engine;
    QString path;
    qint32 anna = 0;
    qint32 ben = 0;
    qint32 honey = 0;
    qint32 bees = 0;
};

}  // namespace browsertest
