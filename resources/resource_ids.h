// Resource and control ids of the module: the one list that the resource script
// (kelvmain.rc, through kelvrc) and the module's code both read. Only #define lines
// and comments belong here, since kelvrc reads this file too.
//
// Prefixes: IDS_ string, IDD_ dialog, IDB_ bitmap, IDCUR_ cursor, IDC_ control,
// IDM_ command. Ids 2001 and up are the module's own, for texts whose place in the
// string table is not fixed by the host contract.
#pragma once

// --- Strings: module ---------------------------------------------------------
#define IDS_SETTINGS_KEY 18   // "Kelvane_Main", the registry key of the settings
#define IDS_MODULE_TITLE 129  // "Talix Kelvane 1.0a Main Plugins"
#define IDS_KEY_CTRL 2001     // key names in the tools' prompts
#define IDS_KEY_SHIFT 2002
#define IDS_KEY_ALT 2003

// --- Strings: file filters (name, file type description, extension) ---------
#define IDS_BMP_IMPORT_DESCRIPTION 1
#define IDS_BMP_IMPORT_EXTENSION 2
#define IDS_BMP_EXPORT_DESCRIPTION 3
#define IDS_BMP_EXPORT_EXTENSION 4
#define IDS_AVI_IMPORT_DESCRIPTION 5
#define IDS_AVI_IMPORT_EXTENSION 6
#define IDS_AVI_EXPORT_DESCRIPTION 7
#define IDS_AVI_EXPORT_EXTENSION 8
#define IDS_GIF_IMPORT_DESCRIPTION 9
#define IDS_GIF_IMPORT_EXTENSION 10
#define IDS_GIF_EXPORT_DESCRIPTION 11
#define IDS_GIF_EXPORT_EXTENSION 12
#define IDS_JPG_IMPORT_DESCRIPTION 13
#define IDS_JPG_IMPORT_EXTENSION 14
#define IDS_JPG_EXPORT_DESCRIPTION 15
#define IDS_JPG_EXPORT_EXTENSION 16
#define IDS_PSD_IMPORT_DESCRIPTION 38
#define IDS_PSD_IMPORT_EXTENSION 39
#define IDS_BMP_IMPORT_NAME 64
#define IDS_AVI_IMPORT_NAME 65
#define IDS_GIF_IMPORT_NAME 66
#define IDS_JPG_IMPORT_NAME 67
#define IDS_PSD_IMPORT_NAME 68
#define IDS_BMP_EXPORT_NAME 69
#define IDS_JPG_EXPORT_NAME 70
#define IDS_GIF_EXPORT_NAME 71
#define IDS_AVI_EXPORT_NAME 72
#define IDS_PNG_IMPORT_NAME 92
#define IDS_PNG_IMPORT_DESCRIPTION 93
#define IDS_PNG_IMPORT_EXTENSION 94
#define IDS_PNG_EXPORT_NAME 95
#define IDS_PNG_EXPORT_DESCRIPTION 96
#define IDS_PNG_EXPORT_EXTENSION 97
#define IDS_KVD_EXPORT_EXTENSION 121
#define IDS_KVD_EXPORT_DESCRIPTION 122
#define IDS_KVD_EXPORT_NAME 123
#define IDS_KVD_IMPORT_EXTENSION 124
#define IDS_KVD_IMPORT_DESCRIPTION 125
#define IDS_KVD_IMPORT_NAME 126

// --- Strings: brushes --------------------------------------------------------
#define IDS_BRUSH_ROUND 17
#define IDS_BRUSH_RECTANGULAR 62

// --- Strings: tools, one name per mode (draw, selection, path) ---------------
#define IDS_LINE 21
#define IDS_LINE_SELECTION 22
#define IDS_LINE_PATH 23
#define IDS_PAINTBRUSH 24
#define IDS_FREEHAND_SELECTION 25
#define IDS_PEN_PATH 26
#define IDS_TEXT 35
#define IDS_TEXT_SELECTION 36
#define IDS_FONT_PATH 37
#define IDS_RECTANGLE 45
#define IDS_RECTANGLE_SELECTION 46
#define IDS_ELLIPSE 47
#define IDS_ELLIPSE_SELECTION 48
#define IDS_PAINT 49
#define IDS_MAGIC_WAND_SELECTION 50
#define IDS_ZOOM 51
#define IDS_CLOSED_SHAPE 73
#define IDS_LASSO_SELECTION 74
#define IDS_CLOSED_PATH 75
#define IDS_POLYGON 76
#define IDS_POLYGON_SELECTION 77
#define IDS_EYE_DROPPER 87

// --- Strings: color filters --------------------------------------------------
#define IDS_CF_SOLID_COLOR 29
#define IDS_CF_SMUDGE 30  // "Blur"
#define IDS_CF_EMBOSS 42
#define IDS_CF_LINEAR_GRADIENT 52
#define IDS_CF_GRAYSCALE 53
#define IDS_CF_MOVE 59
#define IDS_CF_BRIGHTNESS_CONTRAST 60
#define IDS_CF_DROP_SHADOW 63
#define IDS_CF_SHARPEN 78
#define IDS_CF_GAMMA 79
#define IDS_CF_COLORIZE 81
#define IDS_CF_DILATE 82
#define IDS_CF_ERODE 83
#define IDS_CF_FLIP 85
#define IDS_CF_ROTATE 88
#define IDS_CF_SIZE 90  // "Stretch/Shrink"
#define IDS_CF_MIRROR 91
#define IDS_CF_ELLIPTICAL_GRADIENT 99
#define IDS_CF_NOISE 103
#define IDS_CF_GAUSSIAN_BLUR 140
#define IDS_CF_FADE 141
#define IDS_CF_INVERT 142

// --- Strings: transitions and selection modifiers -----------------------------
#define IDS_TRN_FADE 40
#define IDS_TRN_WAVE 43
#define IDS_TRN_SLIDE 61
#define IDS_TRN_DISSOLVE 135
#define IDS_TRN_MOSAIC 136
#define IDS_TRN_WIPE 137
#define IDS_TRN_SLATS 138
#define IDS_TRN_CLOCK 139
#define IDS_SEL_FEATHER 132
#define IDS_SEL_EXPAND 133
#define IDS_SEL_CONTRACT 134

// --- Strings: text tool page and the tools' status formats --------------------
#define IDS_TEXT_DEFAULT_RTF 98    // the text the text tool's editor starts with
#define IDS_STATUS_SHAPE_INFO 100  // rectangle, ellipse, polygon
#define IDS_STATUS_SHAPE_UP 104
#define IDS_STATUS_SHAPE_DOWN 105
#define IDS_STATUS_LINE_UP 106
#define IDS_STATUS_LINE_DOWN 107
#define IDS_STATUS_LINE_INFO 108
#define IDS_STATUS_CLOSED_SHAPE_UP 109
#define IDS_STATUS_CLOSED_SHAPE_DOWN 110
#define IDS_STATUS_CLOSED_SHAPE_INFO 111
#define IDS_STATUS_PIXEL_UP 112
#define IDS_STATUS_PIXEL_DOWN 113
#define IDS_STATUS_PIXEL_INFO 114
#define IDS_STATUS_TEXT_UP 115
#define IDS_STATUS_TEXT_DOWN 116
#define IDS_STATUS_TEXT_INFO 117
#define IDS_STATUS_PAINT_UP 118
#define IDS_STATUS_PAINT_DOWN 119
#define IDS_STATUS_PAINT_INFO 120
#define IDS_STATUS_EYE_DROPPER 127
#define IDS_STATUS_EYE_DROPPER_INFO 128
#define IDS_STATUS_ZOOM 130
#define IDS_STATUS_ZOOM_INFO 131

// --- Dialogs: option pages ----------------------------------------------------
#define IDD_JPG_EXPORT 103
#define IDD_GIF_EXPORT 104
#define IDD_TEXT_TOOL 106
#define IDD_WAVE 110
#define IDD_BRUSH_SHAPE 111  // the inner page of IDD_BRUSH
#define IDD_BRUSH 112
#define IDD_MOVE 113
#define IDD_BRIGHTNESS_CONTRAST 114
#define IDD_SLIDE 115
#define IDD_DROP_SHADOW 116
#define IDD_EMBOSS 117
#define IDD_SHARPEN 118
#define IDD_SMUDGE 119
#define IDD_GAMMA 120
#define IDD_COLORIZE 121
#define IDD_SIZE 123
#define IDD_ROTATE 124
#define IDD_GRAYSCALE 125
#define IDD_POLYGON 126
#define IDD_PAINT 127
#define IDD_LINEAR_GRADIENT 128
#define IDD_GRADIENT_BANDS 129  // the band editor inside both gradient pages
#define IDD_RECTANGLE 130
#define IDD_ELLIPSE 131
#define IDD_ELLIPTICAL_GRADIENT 132
#define IDD_NOISE 135
#define IDD_FEATHER 137
#define IDD_EXPAND 138
#define IDD_CONTRACT 139
#define IDD_DISSOLVE 140
#define IDD_MOSAIC 141
#define IDD_WIPE 142
#define IDD_SLATS 143
#define IDD_CLOCK 144
#define IDD_BMP_EXPORT 145
#define IDD_GAUSSIAN_BLUR 146
#define IDD_FADE 147
#define IDD_INVERT 148
#define IDD_PNG_EXPORT 149
#define IDD_AVI_EXPORT 150
#define IDD_NO_SETTINGS 151

// --- Dialogs and bitmap of the framework --------------------------------------
#define IDD_SLIDER 28292     // the child dialog a SliderControl lives in
#define IDD_RICH_TEXT 28300  // the rich-text page of the text tool
#define IDB_RICH_TEXT_TOOLBAR 28301

// --- Controls -------------------------------------------------------------------
#define IDC_NO_SETTINGS_TEXT 1215   // IDD_NO_SETTINGS
#define IDC_RICH_TEXT_EDITOR 28296  // IDD_RICH_TEXT
#define IDC_RICH_TEXT_FONT 28297
#define IDC_RICH_TEXT_SIZE 28298
#define IDC_RICH_TEXT_TOOLBAR 28299

// --- Controls of the color filter pages: tone and neighbourhood filters ----------
// Sliders and colour or fill controls are black-frame placeholders in the templates;
// the pages put framework or host-made controls in their place.
#define IDC_BRCON_BRIGHTNESS 1051  // IDD_BRIGHTNESS_CONTRAST
#define IDC_BRCON_CONTRAST 1052
#define IDC_BRCON_BRIGHTNESS_LABEL 1053
#define IDC_BRCON_CONTRAST_LABEL 1054
#define IDC_SHARPEN_AMOUNT 1058  // IDD_SHARPEN
#define IDC_SHARPEN_AMOUNT_LABEL 1059
#define IDC_SMUDGE_BLUR 1060  // IDD_SMUDGE
#define IDC_SMUDGE_BLUR_LABEL 1061
#define IDC_GAMMA_RED 1062  // IDD_GAMMA
#define IDC_GAMMA_RED_LABEL 1063
#define IDC_GAMMA_GREEN 1064
#define IDC_GAMMA_GREEN_LABEL 1065
#define IDC_GAMMA_LOCK 1066
#define IDC_GAMMA_BLUE 1068
#define IDC_GAMMA_BLUE_LABEL 1069
#define IDC_EMBOSS_GRAYSCALE 1080  // IDD_EMBOSS
#define IDC_EMBOSS_STRENGTH 1081
#define IDC_EMBOSS_STRENGTH_LABEL 1082
#define IDC_EMBOSS_BLEND 1083
#define IDC_EMBOSS_BLEND_LABEL 1084
#define IDC_GRAYSCALE_BLEND 1086  // IDD_GRAYSCALE
#define IDC_GRAYSCALE_BLEND_LABEL 1087
#define IDC_NOISE_STRENGTH 1133  // IDD_NOISE
#define IDC_NOISE_STRENGTH_LABEL 1134
#define IDC_NOISE_MONOCHROMATIC 1187
#define IDC_COLORIZE_COLOR 1155   // IDD_COLORIZE
#define IDC_GAUSSIAN_RADIUS 1178  // IDD_GAUSSIAN_BLUR
#define IDC_GAUSSIAN_RADIUS_LABEL 1179
#define IDC_FADE_AMOUNT 1181  // IDD_FADE
#define IDC_FADE_AMOUNT_LABEL 1182
#define IDC_FADE_TARGET 1184
#define IDC_INVERT_PRESERVE 1188  // IDD_INVERT

// --- Controls of the color filter pages: geometric, shadow and gradient filters ----
#define IDC_MOVE_VERTICAL 1154  // IDD_MOVE
#define IDC_MOVE_HORIZONTAL 1155
#define IDC_MOVE_FILL 1207
#define IDC_SHADOW_VERTICAL 1160  // IDD_DROP_SHADOW
#define IDC_SHADOW_HORIZONTAL 1161
#define IDC_SHADOW_BLUR 1163
#define IDC_SHADOW_BLUR_LABEL 1164
#define IDC_SHADOW_COLOR 1165
#define IDC_SIZE_HORIZONTAL 1076  // IDD_SIZE
#define IDC_SIZE_VERTICAL 1077
#define IDC_SIZE_FILL 1171
#define IDC_SIZE_LOCK 1176
#define IDC_ROTATE_ANGLE 1078  // IDD_ROTATE
#define IDC_ROTATE_FILL 1175
#define IDC_ROTATE_ZOOM 1190
#define IDC_ROTATE_ZOOM_LABEL 1191
#define IDC_LINEAR_ANGLE 1103  // IDD_LINEAR_GRADIENT
#define IDC_LINEAR_BANDS 1112  // where the band editor goes
#define IDC_LINEAR_SCALING 1151
#define IDC_LINEAR_SCALING_LABEL 1152
#define IDC_BANDS_COLOR 1107  // IDD_GRADIENT_BANDS
#define IDC_BANDS_CURRENT 1108
#define IDC_BANDS_COUNT 1110
#define IDC_ELLIPTICAL_BANDS 1120  // IDD_ELLIPTICAL_GRADIENT; where the band editor goes
#define IDC_ELLIPTICAL_X_SCALING_LABEL 1126
#define IDC_ELLIPTICAL_X_SCALING 1127
#define IDC_ELLIPTICAL_LOCK 1128
#define IDC_ELLIPTICAL_X_OFFSET 1130
#define IDC_ELLIPTICAL_X_OFFSET_LABEL 1131
#define IDC_ELLIPTICAL_Y_OFFSET 1133
#define IDC_ELLIPTICAL_Y_OFFSET_LABEL 1134
#define IDC_ELLIPTICAL_Y_SCALING 1136
#define IDC_ELLIPTICAL_Y_SCALING_LABEL 1137

// --- Controls of the export filter pages ---------------------------------------
#define IDC_JPG_SEQUENTIAL 1014  // IDD_JPG_EXPORT
#define IDC_JPG_PROGRESSIVE 1015
#define IDC_JPG_QUALITY 1057
#define IDC_JPG_QUALITY_LABEL 1160
#define IDC_BRUSH_WIDTH 1029  // IDD_BRUSH_SHAPE
#define IDC_BRUSH_OPACITY 1030
#define IDC_BRUSH_DENSITY 1031
#define IDC_BRUSH_STEP 1033
#define IDC_BRUSH_DENSITY_LABEL 1035
#define IDC_BRUSH_STEP_LABEL 1036
#define IDC_BRUSH_OPACITY_LABEL 1037
#define IDC_BRUSH_HEIGHT 1038
#define IDC_BRUSH_WIDTH_UNIT 1040
#define IDC_BRUSH_HEIGHT_UNIT 1041
#define IDC_BRUSH_LOCK 1047
#define IDC_BRUSH_HARDNESS 1039  // IDD_BRUSH
#define IDC_BRUSH_HARDNESS_LABEL 1040
#define IDC_BRUSH_ROTATION 1043
#define IDC_BRUSH_SHAPE_PAGE 1045  // the placeholder of the IDD_BRUSH_SHAPE page

// --- Controls of the tool pages ---------------------------------------------------
#define IDC_RECTANGLE_ROTATION 1116  // IDD_RECTANGLE
#define IDC_RECTANGLE_ROUNDNESS 1130
#define IDC_RECTANGLE_ROUNDNESS_LABEL 1131
#define IDC_ELLIPSE_ROTATION 1118   // IDD_ELLIPSE
#define IDC_POLYGON_DEVIATION 1085  // IDD_POLYGON
#define IDC_POLYGON_DEVIATION_LABEL 1086
#define IDC_POLYGON_SIDES_CAPTION 1088
#define IDC_POLYGON_SIDES 1089
#define IDC_POLYGON_ROTATION_CAPTION 1090
#define IDC_POLYGON_ROTATION 1091
#define IDC_POLYGON_DEVIATION_CAPTION 1092
#define IDC_POLYGON_SIDES_LABEL 1095
#define IDC_POLYGON_ROTATION_UNIT 1096
#define IDC_PAINT_ADAPTIVE 1100  // IDD_PAINT
#define IDC_PAINT_TOLERANCE 1101
#define IDC_PAINT_TOLERANCE_LABEL 1102
#define IDC_TEXT_RICH_TEXT 1010  // IDD_TEXT_TOOL; where the rich-text page goes
#define IDC_TEXT_VECTOR 1079

#define IDC_BMP_RGB 1158  // IDD_BMP_EXPORT
#define IDC_BMP_RLE 1159
#define IDC_PNG_NON_INTERLACED 1192  // IDD_PNG_EXPORT
#define IDC_PNG_INTERLACED 1193
#define IDC_AVI_VIDEO_ONLY 1198  // IDD_AVI_EXPORT
#define IDC_PNG_INTERLACING 1213
#define IDC_GIF_87A 1002  // IDD_GIF_EXPORT
#define IDC_GIF_89A 1003
#define IDC_GIF_NON_INTERLACED 1004
#define IDC_GIF_INTERLACED 1005
#define IDC_GIF_LOOP_FOREVER 1006
#define IDC_GIF_PLAY 1007
#define IDC_GIF_PLAY_COUNT 1195  // placeholder of the numeric field
#define IDC_GIF_TIMES 1196
#define IDC_GIF_NETSCAPE 1197
#define IDC_GIF_LOOPING 1214

// --- Controls of the transition pages -------------------------------------------
#define IDC_WAVE_COUNT 1201  // IDD_WAVE
#define IDC_WAVE_AMPLITUDE 1203
#define IDC_WAVE_AMPLITUDE_LABEL 1204
#define IDC_WAVE_HORIZONTAL 1205
#define IDC_WAVE_VERTICAL 1206
#define IDC_WAVE_MOVEMENT 1208
#define IDC_WAVE_MOVEMENT_LABEL 1209
#define IDC_WAVE_ORIENTATION 1216
#define IDC_SLIDE_IN 1054  // IDD_SLIDE
#define IDC_SLIDE_OUT 1055
#define IDC_SLIDE_ANGLE 1159
#define IDC_SLIDE_OPTIONS 1212
#define IDC_DISSOLVE_WIDTH 1175  // IDD_DISSOLVE
#define IDC_DISSOLVE_HEIGHT 1176
#define IDC_DISSOLVE_BLOCKS 1217
#define IDC_MOSAIC_COLUMNS 1177  // IDD_MOSAIC
#define IDC_MOSAIC_ROWS 1178
#define IDC_WIPE_ANGLE 1181  // IDD_WIPE
#define IDC_WIPE_FADE 1182
#define IDC_WIPE_FADE_LABEL 1186
#define IDC_SLATS_ANGLE 1187  // IDD_SLATS
#define IDC_SLATS_FADE 1188
#define IDC_SLATS_FADE_LABEL 1191
#define IDC_SLATS_COUNT 1192
#define IDC_CLOCK_ANGLE 1195  // IDD_CLOCK
#define IDC_CLOCK_FADE_LABEL 1197
#define IDC_CLOCK_FADE 1198
#define IDC_CLOCK_DIRECTION 1208
#define IDC_CLOCK_CLOCKWISE 1209
#define IDC_CLOCK_COUNTER_CLOCKWISE 1210

// --- Controls of the selection modifier pages ------------------------------------
#define IDC_FEATHER_AMOUNT 1142   // IDD_FEATHER
#define IDC_EXPAND_AMOUNT 1145    // IDD_EXPAND
#define IDC_CONTRACT_AMOUNT 1148  // IDD_CONTRACT

// --- Commands of the rich-text page's button bar (images of IDB_RICH_TEXT_TOOLBAR) -
#define IDM_RICH_TEXT_BOLD 57873          // image 0
#define IDM_RICH_TEXT_ITALIC 57874        // image 1
#define IDM_RICH_TEXT_UNDERLINE 57875     // image 2; handled, but the bar has no button
#define IDM_RICH_TEXT_ALIGN_LEFT 57876    // image 3
#define IDM_RICH_TEXT_ALIGN_CENTER 57877  // image 4
#define IDM_RICH_TEXT_ALIGN_RIGHT 57878   // image 5

// --- Toolbar bitmaps of the color filters (the solid color filter has none) ------
#define IDB_CF_BRIGHTNESS_CONTRAST 135
#define IDB_CF_EMBOSS 136
#define IDB_CF_LINEAR_GRADIENT 137
#define IDB_CF_GRAYSCALE 138
#define IDB_CF_MOVE 139
#define IDB_CF_SMUDGE 140
#define IDB_CF_DILATE 147
#define IDB_CF_ERODE 148
#define IDB_CF_COLORIZE 150
#define IDB_CF_SHARPEN 151
#define IDB_CF_GAMMA 152
#define IDB_CF_FLIP 154
#define IDB_CF_MIRROR 157
#define IDB_CF_ROTATE 158
#define IDB_CF_SIZE 159
#define IDB_CF_ELLIPTICAL_GRADIENT 162
#define IDB_CF_NOISE 163
#define IDB_CF_DROP_SHADOW 164
#define IDB_CF_GAUSSIAN_BLUR 165
#define IDB_CF_FADE 166
#define IDB_CF_INVERT 167

// --- Toolbar bitmaps of the brushes ---------------------------------------------
#define IDB_BRUSH_ROUND 141
#define IDB_BRUSH_RECTANGULAR 142

// --- Toolbar bitmaps of the tools, by mode ---------------------------------------
#define IDB_PAINTBRUSH 102
#define IDB_LINE 103
#define IDB_FREEHAND_SELECTION 109
#define IDB_PEN_PATH 111
#define IDB_ELLIPSE 114
#define IDB_RECTANGLE 116
#define IDB_TEXT 117
#define IDB_FONT_PATH 118
#define IDB_TEXT_SELECTION 119
#define IDB_PAINT 124
#define IDB_ZOOM 125
#define IDB_ELLIPSE_SELECTION 127
#define IDB_MAGIC_WAND_SELECTION 129
#define IDB_RECTANGLE_SELECTION 131
#define IDB_LINE_SELECTION 133
#define IDB_POLYGON 143
#define IDB_POLYGON_SELECTION 144
#define IDB_LASSO_SELECTION 145
#define IDB_CLOSED_SHAPE 146
#define IDB_EYE_DROPPER 155

// --- Tool cursors ----------------------------------------------------------------
// Per tool: the draw cursor (no special key), the selection cursor, the selection
// cursors shown while adding to (0x40000) and taking from (0x80000) the selection,
// and the draw cursor of key flag 0x400000.
#define IDCUR_PAINTBRUSH 109
#define IDCUR_PAINTBRUSH_SELECT 110
#define IDCUR_PAINTBRUSH_SELECT_ADD 128
#define IDCUR_PAINTBRUSH_SELECT_SUBTRACT 135
#define IDCUR_PAINTBRUSH_ALTERNATE 150
#define IDCUR_LINE 111
#define IDCUR_LINE_SELECT 112
#define IDCUR_LINE_SELECT_ADD 130
#define IDCUR_LINE_SELECT_SUBTRACT 137
#define IDCUR_LINE_ALTERNATE 148
#define IDCUR_RECTANGLE 113
#define IDCUR_RECTANGLE_SELECT 114
#define IDCUR_RECTANGLE_SELECT_ADD 126
#define IDCUR_RECTANGLE_SELECT_SUBTRACT 133
#define IDCUR_RECTANGLE_ALTERNATE 144
#define IDCUR_ELLIPSE 115
#define IDCUR_ELLIPSE_SELECT 116
#define IDCUR_ELLIPSE_SELECT_ADD 132
#define IDCUR_ELLIPSE_SELECT_SUBTRACT 139
#define IDCUR_ELLIPSE_ALTERNATE 145
#define IDCUR_POLYGON 124
#define IDCUR_POLYGON_SELECT 125
#define IDCUR_POLYGON_SELECT_ADD 127
#define IDCUR_POLYGON_SELECT_SUBTRACT 134
#define IDCUR_POLYGON_ALTERNATE 151
#define IDCUR_CLOSED_SHAPE 140
#define IDCUR_CLOSED_SHAPE_SELECT 141
#define IDCUR_CLOSED_SHAPE_SELECT_ADD 142
#define IDCUR_CLOSED_SHAPE_SELECT_SUBTRACT 143
#define IDCUR_CLOSED_SHAPE_ALTERNATE 147
#define IDCUR_TEXT 117
#define IDCUR_TEXT_SELECT 118
#define IDCUR_TEXT_SELECT_ADD 131
#define IDCUR_TEXT_SELECT_SUBTRACT 138
#define IDCUR_TEXT_ALTERNATE 146
#define IDCUR_PAINT 120
#define IDCUR_PAINT_SELECT 121
#define IDCUR_PAINT_SELECT_ADD 129
#define IDCUR_PAINT_SELECT_SUBTRACT 136
#define IDCUR_PAINT_ALTERNATE 149
#define IDCUR_EYE_DROPPER 123
#define IDCUR_ZOOM 119
