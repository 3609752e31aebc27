/* Who the program is. Included by the resource script and by the C++ code, so plain macros. */
#pragma once

#define NIMBORA_TITLE "Nimbora 11 demo"
#define NIMBORA_AUTHOR "Tavi Morrow"
#define NIMBORA_DOMAIN "nimbora11.example"
#define NIMBORA_EXE_NAME "Nimbora 11 demo.exe"

/* Resource numbers. */
#define NIMBORA_ICON_GROUP 1
/* The manifest of the message boxes (the program's own is number 1). */
#define NIMBORA_MESSAGE_BOX_MANIFEST 2
#define NIMBORA_PICTURE_BACKGROUND 101
#define NIMBORA_PICTURE_FINE 102
#define NIMBORA_PICTURE_RAIN 103
#define NIMBORA_PICTURE_SNOW 104
#define NIMBORA_PICTURE_ABOUT 105
/* The same pictures at twice the size, for denser screens. */
#define NIMBORA_PICTURE_BACKGROUND_2X 201
#define NIMBORA_PICTURE_FINE_2X 202
#define NIMBORA_PICTURE_RAIN_2X 203
#define NIMBORA_PICTURE_SNOW_2X 204
#define NIMBORA_PICTURE_ABOUT_2X 205
