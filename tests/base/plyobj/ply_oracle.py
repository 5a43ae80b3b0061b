#!/usr/bin/python3
# Outside readers and writers for the PLY and OBJ tests. Prints JSON on standard output.
#
#   read-meshio FILE          points, faces and point data as meshio reads them
#   read-vtk FILE             points and faces as VTK's PLY or OBJ reader reads them
#   read-struct FILE          every element and property of a PLY file, parsed here with struct
#   write-meshio FILE MODE    a labelled grid with a signal, MODE ascii or binary
#   write-vtk FILE MODE       a grid with vertex and face colours, MODE ascii, le or be
#
# Exit code 77 when a module is missing.
import json
import struct
import sys

TYPES = {
    "char": "b", "int8": "b", "uchar": "B", "uint8": "B", "short": "h", "int16": "h",
    "ushort": "H", "uint16": "H", "int": "i", "int32": "i", "uint": "I", "uint32": "I",
    "float": "f", "float32": "f", "double": "d", "float64": "d",
}


def need(name):
    try:
        return __import__(name)
    except ImportError as e:
        print("missing module:", e, file=sys.stderr)
        sys.exit(77)


def read_struct(path):
    data = open(path, "rb").read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    lines = data[:end].decode("ascii").split("\n")
    fmt = None
    elements = []
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "format":
            fmt = w[1]
        elif w[0] == "element":
            elements.append((w[1], int(w[2]), []))
        elif w[0] == "property":
            if w[1] == "list":
                elements[-1][2].append((w[4], TYPES[w[2]], TYPES[w[3]]))
            else:
                elements[-1][2].append((w[2], None, TYPES[w[1]]))
    out = {"format": fmt, "order": [e[0] for e in elements], "elements": {}}
    if fmt == "ascii":
        words = data[end:].split()
        pos = 0

        def take(code):
            nonlocal pos
            word = words[pos]
            pos += 1
            return float(word) if code in "fd" else int(word)
    else:
        order = "<" if fmt == "binary_little_endian" else ">"
        pos = end

        def take(code):
            nonlocal pos
            (v,) = struct.unpack_from(order + code, data, pos)
            pos += struct.calcsize(code)
            return v
    for name, count, props in elements:
        values = {p[0]: [] for p in props}
        for _ in range(count):
            for pname, count_code, code in props:
                if count_code is None:
                    values[pname].append(take(code))
                else:
                    n = take(count_code)
                    values[pname].append([take(code) for _ in range(n)])
        out["elements"][name] = {"count": count, "properties": [p[0] for p in props], "values": values}
    rest = len(words) - pos if fmt == "ascii" else len(data) - pos
    out["trailing"] = rest
    return out


def grid(n):
    points, faces = [], []
    for j in range(n + 1):
        for i in range(n + 1):
            points.append([0.5 * i, 0.25 * j, 0.125 * ((i * j) % 3)])
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            faces.append([a, a + 1, a + n + 2])
            faces.append([a, a + n + 2, a + n + 1])
    return points, faces


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "read-struct":
        print(json.dumps(read_struct(path)))
    elif cmd == "read-meshio":
        meshio = need("meshio")
        m = meshio.read(path)
        faces = []
        for block in m.cells:
            faces += block.data.tolist()
        print(json.dumps({"points": m.points.tolist(), "faces": faces,
                          "point_data": {k: v.tolist() for k, v in m.point_data.items()}}))
    elif cmd == "read-vtk":
        vtk = need("vtk")
        reader = vtk.vtkOBJReader() if path.lower().endswith(".obj") else vtk.vtkPLYReader()
        reader.SetFileName(path)
        reader.Update()
        poly = reader.GetOutput()
        points = [list(poly.GetPoint(i)) for i in range(poly.GetNumberOfPoints())]
        faces = []
        polys = poly.GetPolys()
        polys.InitTraversal()
        ids = vtk.vtkIdList()
        while polys.GetNextCell(ids):
            faces.append([ids.GetId(k) for k in range(ids.GetNumberOfIds())])
        print(json.dumps({"points": points, "faces": faces}))
    elif cmd == "write-meshio":
        meshio = need("meshio")
        np = need("numpy")
        points, faces = grid(4)
        labels = np.array([(i % 5) + 1 for i in range(len(points))], dtype=np.int32)
        signal = np.array([0.25 * i - 1.0 for i in range(len(points))], dtype=np.float32)
        mesh = meshio.Mesh(np.array(points, dtype=np.float32), [("triangle", np.array(faces, dtype=np.int32))],
                           point_data={"label": labels, "signal": signal})
        meshio.write(path, mesh, file_format="ply", binary=sys.argv[3] == "binary")
        print(json.dumps({"points": points, "faces": faces, "labels": labels.tolist(),
                          "signal": signal.astype(float).tolist()}))
    elif cmd == "write-vtk":
        vtk = need("vtk")
        points, faces = grid(3)
        pts = vtk.vtkPoints()
        for p in points:
            pts.InsertNextPoint(p)
        cells = vtk.vtkCellArray()
        for f in faces:
            cells.InsertNextCell(len(f), f)
        poly = vtk.vtkPolyData()
        poly.SetPoints(pts)
        poly.SetPolys(cells)
        vcol = [[(37 * i) % 256, (91 * i) % 256, (13 * i + 200) % 256] for i in range(len(points))]
        fcol = [[(53 * i) % 256, 255, (29 * i) % 256] for i in range(len(faces))]
        for target, colours in ((poly.GetPointData(), vcol), (poly.GetCellData(), fcol)):
            arr = vtk.vtkUnsignedCharArray()
            arr.SetName("RGB")
            arr.SetNumberOfComponents(3)
            for c in colours:
                arr.InsertNextTuple3(*c)
            target.SetScalars(arr)
        writer = vtk.vtkPLYWriter()
        writer.SetFileName(path)
        writer.SetInputData(poly)
        writer.SetArrayName("RGB")
        writer.SetColorModeToDefault()
        mode = sys.argv[3]
        if mode == "ascii":
            writer.SetFileTypeToASCII()
        else:
            writer.SetFileTypeToBinary()
            if mode == "be":
                writer.SetDataByteOrderToBigEndian()
            else:
                writer.SetDataByteOrderToLittleEndian()
        writer.Write()
        print(json.dumps({"points": points, "faces": faces, "vertex_colours": vcol, "face_colours": fcol}))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
