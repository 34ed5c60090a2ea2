#pragma once
// The Windows headers for the backend, included only through this file.
//
// The seam names window messages by their Windows names and numbers, and has methods named
// like Win32 macros (CreateWindow, PostMessage, SendMessage, DrawText). So the seam is read
// first; afterwards a message name is Windows' macro of the same number, and the method-name
// macros are dropped: the backend calls the W functions by their full names.

#include "platform/DialogView.h"
#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/MediaDevice.h"
#include "platform/Messages.h"
#include "platform/PictureDecoder.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "platform/TextRenderer.h"
#include "platform/WindowSystem.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincodec.h>
// clang-format on

#undef CreateWindow
#undef PostMessage
#undef SendMessage
#undef DrawText
#undef GetMessage
#undef MessageBox
#undef LoadImage
#undef interface
