#include "TabItem.h"

#include <Korvex/Documents/Document.h>

TabItem TabItem::forDocument(std::shared_ptr<Document> document)
{
    TabItem item;
    item.id = QUuid::createUuid();
    item.title = document->shownName();
    item.isPinned = document->isPinned;
    item.isDirty = document->isModified;
    item.document = std::move(document);
    return item;
}
