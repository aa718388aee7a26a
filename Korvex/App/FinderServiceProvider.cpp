/*
 * Hands the parent to QObject, which deletes the provider with it.
 */
#include "FinderServiceProvider.h"

FinderServiceProvider::FinderServiceProvider(QObject* parent)
    : QObject(parent)
{
}
