// Menubar records as the menubar parser builds them and the window layer
// shows them: a menubar owns its top-level menus, each menu its entries,
// each entry its submenu or item; every string and condition tree is owned
// by the record that holds it. Conditions decide whether a menu or item is
// enabled (CONDITION) and whether an item is checked (CHECK_CONDITION).
#pragma once

#include <cstdint>

#include "nc_handle.h"

enum NcCondKind {
    NC_COND_AND  = 1,
    NC_COND_OR   = 2,
    NC_COND_NOT  = 3,
    NC_COND_LEAF = 4,
};

struct NcMenuCondition {
    int              kind;                   // NcCondKind
    int            (*predicate)(NI_Handle);  // leaves; non-zero is true
    NcMenuCondition *left;                   // owned; the only operand of NOT
    NcMenuCondition *right;                  // owned
};

enum NcMenuEntryKind {
    NC_MENU_SUBMENU = 1,
    NC_MENU_ITEM    = 2,
};

struct NcMenuNode;
struct NcMenuItem;

struct NcMenuEntry {
    int          kind;          // NcMenuEntryKind
    void        *target;        // owned NcMenuNode or NcMenuItem
    NcMenuEntry *next, *prev;
};

struct NcMenuItem {
    char            *name, *label, *mnemonic, *help;   // owned
    char            *command;          // owned command line
    char            *statusHelp;       // owned
    char            *bitmap;           // owned tool-bar bitmap name
    NcMenuCondition *condition;        // owned; null: always enabled
    NcMenuCondition *checkCondition;   // owned; null: never checked
    intptr_t         nativeId;         // window layer's item id; 0 none
};

struct NcMenuNode {
    char            *name, *label, *mnemonic, *help;   // owned
    NcMenuCondition *condition;        // owned
    NcMenuCondition *checkCondition;   // owned
    NcMenuEntry     *head, *tail;      // owned children
    int              count;
    NcMenuNode      *next, *prev;      // in the menubar's list
    intptr_t         native;           // window layer's menu handle
    int              visited;          // mark of the menu refresh
};

struct NcMenuBar {
    NcMenuNode  *head, *tail;          // owned top-level menus
    int          count;
    NcMenuNode  *helpMenu;             // owned; may be null
    NcMenuEntry *toolHead, *toolTail;  // owned tool-bar entries
    int          toolCount;
    NcMenuEntry *popupHead, *popupTail;   // owned popup entries
    int          popupCount;
    intptr_t     native;               // the native menu built from it
};

// 1 when the tree holds for the window: AND and OR cut short, NOT inverts,
// a leaf calls its predicate. A null tree or a node of another kind is false.
int  NC_CondEvaluate(NI_Handle window, const NcMenuCondition *condition);
void NC_CondFree(NcMenuCondition *condition);
// Frees one menu with its entries, items, strings and conditions.
void NC_FreeMenuNode(NcMenuNode *node);
// Frees the tool-bar or popup entry list, then the whole menubar (null ignored).
void NC_FreeMenuEntries(NcMenuEntry *head);
void NC_FreeMenuBar(NcMenuBar *menubar);
