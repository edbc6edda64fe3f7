package org.stagekit.lib;

/**
 * The engine's GL renderer and input entry. A GL view calls onSurfaceCreated / onSurfaceChanged
 * / onDrawFrame on its GL thread; the first initialisation launches the game, a later one tells
 * it the GL context was re-created. Frame time is measured here and passed to the engine.
 */
public class StagekitRenderer {
    private long lastFrameNanos;

    public static void loadLibrary() { System.loadLibrary("bramblewick"); }

    public void onSurfaceCreated(int width, int height) {
        nativeInit(width, height);
        lastFrameNanos = System.nanoTime();
    }

    public void onSurfaceChanged(int width, int height) { nativeOnSurfaceChanged(width, height); }

    public void onDrawFrame() {
        long now = System.nanoTime();
        float dt = (now - lastFrameNanos) / 1e9f;
        lastFrameNanos = now;
        nativeRender(Math.min(dt, 0.25f));
    }

    public static native void nativeInit(int width, int height);
    public static native void nativeOnSurfaceChanged(int width, int height);
    public static native void nativeRender(float dt);
    public static native void nativeOnPause();
    public static native void nativeOnResume();
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int id, float x, float y);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int id, float x, float y);
    public static native boolean nativeKeyDown(int keyCode);
}
