// Stands in for SDL's GL header in builds that draw through the GL 1.x layer: an include
// directory searched before SDL's holds this file, so the drawers compile unchanged and
// each GL 1.x call lands on its gl1 function. A GL call the layer does not cover fails to
// compile here instead of reaching ES 2.0 behind the layer's back.
#pragma once

#include "gl1/gl1.h"

#define glBegin gl1Begin
#define glEnd gl1End
#define glVertex2f gl1Vertex2f
#define glVertex3f gl1Vertex3f
#define glColor3f gl1Color3f
#define glColor4f gl1Color4f
#define glNormal3f gl1Normal3f
#define glLineWidth gl1LineWidth
#define glMatrixMode gl1MatrixMode
#define glLoadIdentity gl1LoadIdentity
#define glPushMatrix gl1PushMatrix
#define glPopMatrix gl1PopMatrix
#define glTranslatef gl1Translatef
#define glRotatef gl1Rotatef
#define glScalef gl1Scalef
#define glFrustum gl1Frustum
#define glOrtho gl1Ortho
#define glLightfv gl1Lightfv
#define glColorMaterial gl1ColorMaterial
#define glEnable gl1Enable
#define glDisable gl1Disable
#define glBlendFunc gl1BlendFunc
#define glDepthFunc gl1DepthFunc
#define glDepthMask gl1DepthMask
#define glClear gl1Clear
#define glClearColor gl1ClearColor
#define glViewport gl1Viewport
