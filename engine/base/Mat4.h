// The 4x4 float matrix value type, column-major like GL (m[12..14] hold the translation).
#pragma once

#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"

namespace tavik2d {

struct Mat4 {
    // Column-major: element (row r, column c) is m[c * 4 + r].
    float m[16];

    // The identity, written in line so that a matrix filled right after costs no second pass.
    Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // No values at all: for a matrix written whole right away.
    enum Uninitialized { UNINITIALIZED };
    explicit Mat4(Uninitialized) {}
    // From 16 floats in storage (column-major) order.
    explicit Mat4(const float* columnMajor) { set(columnMajor); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    void set(const float* columnMajor);
    void setIdentity();
    void setZero();
    bool isIdentity() const;

    // Builders; each writes a whole matrix into dst (ignored when dst is null). Angles in radians.
    static void createTranslation(const Vec3& t, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createScale(const Vec3& s, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    // fieldOfView in degrees (vertical), GL clip conventions.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);

    // dst = a x b (b applied first); dst may alias a or b.
    static void multiply(const Mat4& a, const Mat4& b, Mat4* dst);
    void multiply(const Mat4& b) { multiply(*this, b, this); }

    float determinant() const;
    // False and unchanged when the matrix is singular.
    bool inverse();
    // The inverse, or the matrix itself when it is singular.
    Mat4 getInversed() const { Mat4 r(*this); r.inverse(); return r; }
    void transpose();
    Mat4 getTransposed() const { Mat4 r(*this); r.transpose(); return r; }

    // Post-multiplies (this = this x op): the operation applies before what this already does.
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }
    void scale(float x, float y, float z);
    void scale(const Vec3& s) { scale(s.x, s.y, s.z); }
    void scale(float s) { scale(s, s, s); }
    void rotate(const Quaternion& q);
    void rotate(const Vec3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);

    // Points carry w = 1 (translated), vectors w = 0.
    void transformPoint(Vec3* point) const { if (point) transformPoint(*point, point); }
    void transformPoint(const Vec3& point, Vec3* dst) const;
    void transformVector(Vec3* vector) const { if (vector) transformVector(*vector, vector); }
    void transformVector(const Vec3& vector, Vec3* dst) const;
    // Writes x, y, z of m x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const { if (vector) transformVector(*vector, vector); }
    void transformVector(const Vec4& vector, Vec4* dst) const;

    // Splits into scale, rotation and translation (T x R x S); any output may be null. False
    // when the matrix has a zero scale axis (no rotation can be recovered); translation and
    // scale are still written then.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    void getScale(Vec3* scale) const { decompose(scale, nullptr, nullptr); }
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
    void getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }

    Mat4 operator*(const Mat4& b) const { Mat4 r; multiply(*this, b, &r); return r; }
    Mat4& operator*=(const Mat4& b) { multiply(b); return *this; }
    Vec3 operator*(const Vec3& point) const { Vec3 r; transformPoint(point, &r); return r; }
    Vec4 operator*(const Vec4& v) const { Vec4 r; transformVector(v, &r); return r; }
    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }
};

} // namespace tavik2d
