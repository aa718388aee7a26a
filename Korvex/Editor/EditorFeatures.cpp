#include "EditorFeatures.h"

#include "EditorViewController.h"

QObject* EditorFeatures::lookup(const EditorViewController& editor, const QMetaObject& type)
{
    return editor.feature(type);
}
