// Condition trees and the freeing of menubar records.
#include "nc_menu.h"

#include <cstdlib>

int NC_CondEvaluate(NI_Handle window, const NcMenuCondition *c)
{
    if (!c)
        return 0;
    switch (c->kind) {
    case NC_COND_AND:
        return NC_CondEvaluate(window, c->left) && NC_CondEvaluate(window, c->right);
    case NC_COND_OR:
        return NC_CondEvaluate(window, c->left) || NC_CondEvaluate(window, c->right);
    case NC_COND_NOT:
        return !NC_CondEvaluate(window, c->left);
    case NC_COND_LEAF:
        // A leaf with no predicate counts as false rather than being called.
        return c->predicate && c->predicate(window) != 0;
    default:
        return 0;
    }
}

void NC_CondFree(NcMenuCondition *c)
{
    // A node whose kind lies outside AND..LEAF is not freed, and neither are its children.
    if (!c || c->kind < NC_COND_AND || c->kind > NC_COND_LEAF)
        return;
    NC_CondFree(c->left);
    NC_CondFree(c->right);
    free(c);
}

// Frees the item's strings and both condition trees before the item itself; nativeId is not
// touched here.
static void free_item(NcMenuItem *item)
{
    if (!item)
        return;
    free(item->name);
    free(item->label);
    free(item->mnemonic);
    free(item->help);
    free(item->command);
    free(item->statusHelp);
    free(item->bitmap);
    NC_CondFree(item->condition);
    NC_CondFree(item->checkCondition);
    free(item);
}

void NC_FreeMenuEntries(NcMenuEntry *e)
{
    while (e) {
        // next is read before e is freed.
        NcMenuEntry *next = e->next;
        // For an entry of any other kind, only the entry record is freed and its target is left
        // alone.
        if (e->kind == NC_MENU_SUBMENU)
            NC_FreeMenuNode(static_cast<NcMenuNode *>(e->target));
        else if (e->kind == NC_MENU_ITEM)
            free_item(static_cast<NcMenuItem *>(e->target));
        free(e);
        e = next;
    }
}

void NC_FreeMenuNode(NcMenuNode *node)
{
    if (!node)
        return;
    free(node->name);
    free(node->label);
    free(node->mnemonic);
    free(node->help);
    NC_CondFree(node->condition);
    NC_CondFree(node->checkCondition);
    // The child entries, and through them any submenus, are freed before the node that holds their
    // list.
    NC_FreeMenuEntries(node->head);
    free(node);
}

void NC_FreeMenuBar(NcMenuBar *bar)
{
    if (!bar)
        return;
    for (NcMenuNode *n = bar->head; n;) {
        // next is read before NC_FreeMenuNode frees n.
        NcMenuNode *next = n->next;
        NC_FreeMenuNode(n);
        n = next;
    }
    // The help menu is not in the head list, so it is freed here; a null one is ignored.
    NC_FreeMenuNode(bar->helpMenu);
    NC_FreeMenuEntries(bar->toolHead);
    NC_FreeMenuEntries(bar->popupHead);
    free(bar);
}
