/**
 * The test host's GL view (gl/test_gl.c): a GLES2 context with a surface of the view's size on
 * Mesa's EGL surfaceless platform, made current on the calling thread before the library's
 * nativeInit, as GLSurfaceView makes its context current on its GL thread.
 */
public final class TestGL {
    static { System.loadLibrary("sk_jvm_gl"); }

    private TestGL() {}

    /** A new context and surface of this size, current on this thread; false when EGL cannot. */
    public static native boolean makeCurrent(int width, int height);
    /** No context current on this thread; the context stays. */
    public static native void release();
    /** The context and its surface are gone, with every GL object in them. */
    public static native void destroy();
    /** The view's pixels, RGBA, top row first; null without the context current. */
    public static native byte[] readPixels();
    public static native int width();
    public static native int height();
}
